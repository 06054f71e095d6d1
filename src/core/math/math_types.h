// The vector, quaternion and matrix records that every 3-D part of the game
// shares. Layouts are fixed: records and files embed them.
#pragma once
#include "platform/types.h"

// A point or direction: 12 bytes, 4-byte aligned (read and written unaligned).
struct vec3 {
    f32 x, y, z;
};

// A four-lane value as the vector unit holds it: passed and returned by value.
struct alignas(16) vec4 {
    f32 x, y, z, w;
};

// (x, y, z) the vector part, w the scalar part. Any 4-byte-aligned address.
struct quat {
    f32 x, y, z, w;
};

// Row vectors: rows 0-2 are the images of the x, y and z axes, row 3 the
// translation; a point p maps to x * row0 + y * row1 + z * row2 + row3.
// Always 16-byte aligned so that a row moves as one 128-bit word.
struct alignas(16) mtx {
    f32 m[4][4];

    f32* operator[](int row) { return m[row]; }
    const f32* operator[](int row) const { return m[row]; }
};

static_assert(sizeof(vec3) == 12);
static_assert(sizeof(vec4) == 16);
static_assert(sizeof(quat) == 16);
static_assert(sizeof(mtx) == 64 && alignof(mtx) == 16);
