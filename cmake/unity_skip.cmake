# Test files that compile on their own rather than in a batch of the unity
# build (cmake/kovir.cmake): their file-local names (helpers, fixtures,
# macros) clash with those of a neighbouring file. Paths from the top of the
# tree. Renaming the clashing name takes a file off this list.
set(KOVIR_UNITY_SKIP
    tests/ball/ball_draw_test.cpp
    tests/ball/ball_test.cpp
    tests/ball/camera_goal_test.cpp
    tests/ball/camera_scripted_test.cpp
    tests/core/util/lz_test.cpp
    tests/core/util/rle_palette_test.cpp
    tests/e2e/command_line_e2e_test.cpp
    tests/e2e/movie_e2e_test.cpp
    tests/e2e/music_e2e_test.cpp
    tests/e2e/name_entry_e2e_test.cpp
    tests/e2e/sound_groups_e2e_test.cpp
    tests/frontend/ranking_store_test.cpp
    tests/fuzz/fuzz_stage.cpp
    tests/fuzz/fuzz_sysfile.cpp
    tests/fuzz/fuzz_targets.cpp
    tests/platform/gs/gs_gif_test.cpp
    tests/platform/gs/gs_golden_test.cpp
    tests/platform/gs/gs_texture_test.cpp
    tests/render/gx_matrix_test.cpp
    tests/render/gx_setters_test.cpp
    tests/render/nl_model_test.cpp
    tests/render/skinned_pose_draw_test.cpp
    tests/render/text_sprite_test.cpp
    tests/render/world_draw_test.cpp
    tests/screens/banner_test.cpp
    tests/sound/musyxemu_test.cpp
    tests/stage/item_test.cpp
)
