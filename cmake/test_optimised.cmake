# Test files that keep the library's optimisation in the sanitizer build
# (cmake/kovir.cmake compiles the others at -O0): they run long loops of
# their own, filling and comparing whole pictures or video memory, and at -O0
# those loops cost more than the compile saves. Each compiles on its own.
set(KOVIR_TEST_OPTIMISED
    tests/core/os/os_heap_test.cpp
    tests/e2e/e2e_run.cpp
    tests/platform/gs/gs_fast_path_test.cpp
    tests/render/gs_vram_test.cpp
    tests/stage/stage_family_test.cpp
)
