// Writes background sets: a type's model set for "bg/<stem>.gma" (a
// backdrop ball in the type's colour under a lattice, an object that turns,
// a striped one with a texture scroll, the sky balls its sky rows name under
// clouds; the night set's squares 5-131 whose hue steps with the index, each
// showing its number), its pictures for "bg/<stem>.tpl" (bg_textures.h),
// and a gallery floor that places them on the first course floor's layout.
#pragma once
#include "gma/gma_writer.h"
#include "stage/stage_writer.h"

#include <array>
#include <string>
#include <vector>

constexpr f32 BG_BACKDROP_RADIUS = 300.0f;
constexpr f32 BG_SKY_RADIUS = 1000.0f;

// The scenery's name prefix of a type: its set's stem without "bg_" in
// capitals, or "T<type>" for the types without a set.
std::string bg_prefix(s32 type);
// The type's own colour (the backdrop's).
std::array<u8, 3> bg_type_colour(s32 type);
// The scenery models of a type: "<prefix>_BACKDROP", "_TURN", "_SCROLL",
// and the named objects of types 12 and 31.
std::vector<gma_model> bg_scenery_models(s32 type);
// The set of a stem shared by these types (the first one's scenery).
std::vector<gma_model> bg_set_models(const std::string& stem, const std::vector<s32>& types);
// A type's scenery objects (the backdrop, the turning object, the scrolling
// one) added to a floor.
void bg_add_scenery(StageBuilder* s, s32 type);
// The course and story floors that carry their world's own objects (the
// space field's planet and core, the star clouds and the colony, the sun
// world's drifting ground and clouds, the bonus rooms' star
// points and day-night sky, the whale's waves and mouth, the bubble
// world's laundry and bubbles, the water worlds' surface, wreck, weed and
// chain, the second water world's vents, ship, sail and ropes, and the
// night set's frame-animated parts and billboards) as its
// gallery floor places them: one floor of each such world that a player
// reaches from the menu.
struct bg_world_floor {
    s32 stage;
    s32 type;
};
constexpr int BG_WORLD_FLOORS = 11;
extern const bg_world_floor bg_world_floors[BG_WORLD_FLOORS];
// The world's own objects of a type added to a floor (bg_world_objects,
// bg_weather_objects and bg_skin_objects); a world reaching beyond the backdrop ball drops it.
void bg_add_world_objects(StageBuilder* s, s32 type);
// The floors that stand the two signboards "KANBAN_A" and "KANBAN_B" up
// beside them (their type's set holds the boards), which the sky ball's
// draw shows over it: the lava world's stage 134, a course floor.
struct bg_signboard_floor {
    s32 stage;
    s32 type;
};
inline constexpr bg_signboard_floor bg_signboard_floors[] = {{134, 17}};
void bg_add_signboards(StageBuilder* s, s32 stage);
// The gallery floor of a type.
StageBuilder bg_gallery_stage(s32 type);
