/*
 * Vets the drawing-only numbers of a stage. The entry point walks placed models, model levels,
 * then background and foreground objects, setting the failure context before each record so that a
 * message can name it. Values with a limit go through picture_numbers; the others only have to be
 * numbers. The lists are read through their pointers, so the image must already be relocated.
 */
#include "stage/stcoli_pictures.h"

#include "core/util/image_reloc.h"
#include "stage/stcoli_format.h"

#include <cmath>

namespace {

// n floats at v that must be numbers no larger than most.
void picture_numbers(const reloc_image* img, const f32* v, u32 n, const char* what, f32 most,
                     const char* unit) {
    // This has to come first: a NaN compares false with everything, so the limit test below would
    // let it pass.
    reloc_numbers(img, v, n, what);
    for (u32 k = 0; k < n; ++k) {
        // The sign is dropped and the limit itself is allowed: for positions -100000 passes and
        // 100001 fails.
        if (std::fabs(v[k]) > most)
            reloc_fail(img, "%s: %g at offset %llu lies past %g%s, more than any stage needs", what,
                       double(v[k]), static_cast<unsigned long long>(reloc_offset_of(img, &v[k])),
                       double(most), unit);
    }
}

void picture_position(const reloc_image* img, const f32* v, const char* what) {
    picture_numbers(img, v, 3, what, STAGE_PICTURE_MOST_POSITION, " units");
}

void picture_objects(reloc_image* img, const stage_list<bg_object>& objects, const char* what) {
    for (u32 i = 0; i < objects.count; ++i) {
        const bg_object& o = objects.items.get()[i];
        reloc_context(img, "%s %u", what, i);
        picture_position(img, o.pos, "position");
        picture_numbers(img, o.scale, 3, "scale", STAGE_PICTURE_MOST_SCALE, "");
        reloc_numbers(img, &o.fade, 1, "fade");
        const bg_object_extra* x = o.extra.get();
        // Extra parts are optional, so the object's own fields are checked before this point.
        if (!x) continue;
        // The counts are signed; zero or a negative count skips the loop without touching the part
        // pointer.
        for (s32 k = 0; k < x->frame_count; ++k)
            picture_position(img, x->frames.get()[k].pos, "frame part position");
        for (s32 k = 0; k < x->billboard_count; ++k)
            picture_position(img, x->billboards.get()[k].pos, "billboard part position");
        if (x->scroll) reloc_numbers(img, x->scroll.get(), 2, "scroll speed");
    }
}

} // namespace

void stcoli_check_pictures(reloc_image* img, const stagedef* def) {
    for (u32 i = 0; i < def->model_places.count; ++i) {
        const stage_model_place& p = def->model_places.items.get()[i];
        reloc_context(img, "placed model %u", i);
        picture_position(img, p.pos, "position");
        picture_numbers(img, p.scale, 3, "scale", STAGE_PICTURE_MOST_SCALE, "");
    }
    // A level's size is only compared with the model's size on the screen:
    // any number orders the levels, but a NaN level is never picked.
    for (u32 i = 0; i < def->model_defs.count; ++i) {
        const stage_model_def& d = def->model_defs.items.get()[i];
        reloc_context(img, "model definition %u", i);
        for (u32 k = 0; k < d.lod_count; ++k)
            reloc_numbers(img, &d.lods.get()[k].threshold, 1, "level size");
    }
    picture_objects(img, def->bg_objects, "background object");
    picture_objects(img, def->fg_objects, "foreground object");
}
