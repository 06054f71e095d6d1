// Checked access to a file image that is relocated in place. A loader names
// the file and its bounds once; every record it reads, every count it
// trusts and every offset it turns into a pointer goes through these calls,
// which stop the program with a message naming the file, the record and
// what is wrong instead of handing out a pointer outside the image. Address
// words are turned into pointers only once: a word (or a record) reached a
// second time is a load error, since its offset is gone.
#pragma once
#include "platform/ee/ptr32.h"
#include "platform/types.h"

#include <vector>

struct reloc_image {
    const char* name; // the file, for messages
    u8* base;
    u32 size;
    // What is being read, for messages ("model \"ball\""); set with reloc_context.
    char context[96];
    std::vector<u64> claimed; // one bit per 4-byte word
    std::vector<u64> shared;  // words of parts that may be read more than once
};

void reloc_begin(reloc_image* img, const char* name, void* base, u32 size);
void reloc_context(reloc_image* img, const char* format, ...) __attribute__((format(printf, 2, 3)));

// "<file>: <context>: <message>", then the program stops.
[[noreturn]] void reloc_fail(const reloc_image* img, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// The bytes [offset, offset + size) of the image, which must lie inside it
// and start on a multiple of align; `what` names them in the message.
u8* reloc_span(const reloc_image* img, u64 offset, u64 size, u32 align, const char* what);
template <class T> T* reloc_array(const reloc_image* img, u64 offset, u64 count, const char* what) {
    return reinterpret_cast<T*>(reloc_span(img, offset, count * sizeof(T), alignof(T), what));
}
// A zero-terminated string that ends inside the image.
const char* reloc_string(const reloc_image* img, u64 offset, const char* what);
// The image offset of a pointer into it.
u64 reloc_offset_of(const reloc_image* img, const void* p);
// The n floats at v (inside the image) must be numbers: a NaN or an infinity
// (a damaged word) fails the load, naming `what` and the float's offset.
void reloc_numbers(const reloc_image* img, const f32* v, u32 n, const char* what);

// Marks the record at offset as handled; a second claim is a load error.
void reloc_claim(reloc_image* img, u64 offset, const char* what);

// Marks the words of [offset, offset + size) as one part of the file. A part
// the loader writes, or reads as one thing, may overlap no other part: a
// write would change what was checked. An overlap is a load error.
void reloc_claim_span(reloc_image* img, u64 offset, u64 size, const char* what);
// A part only ever read (a name): parts of this kind may overlap each other,
// but not a claimed part.
void reloc_share_span(reloc_image* img, u64 offset, u64 size, const char* what);

// Turns the offset held in word (counted from the image offset `from`) into
// a pointer to size bytes inside the image, aligned to align. Fails for a
// target outside the image and for a word relocated before.
u8* reloc_word(reloc_image* img, u32* word, u64 from, u64 size, u32 align, const char* what);
template <class T>
T* reloc_pointer(reloc_image* img, ptr32<T>* word, u64 from, u64 size, const char* what) {
    constexpr u32 align = alignof(T) < 4 ? u32(alignof(T)) : 4;
    T* p = reinterpret_cast<T*>(reloc_word(img, &word->addr, from, size, align, what));
    *word = p;
    return p;
}

// As reloc_word, for an address word inside a part claimed before with
// reloc_claim_span: the part's claim is what keeps the word from being
// reached twice (a part can be claimed once), so the word is not claimed on
// its own. A word outside every claimed part is a load error.
u8* reloc_part_word(reloc_image* img, u32* word, u64 from, u64 size, u32 align, const char* what);
template <class T>
T* reloc_part_pointer(reloc_image* img, ptr32<T>* word, u64 from, u64 size, const char* what) {
    constexpr u32 align = alignof(T) < 4 ? u32(alignof(T)) : 4;
    T* p = reinterpret_cast<T*>(reloc_part_word(img, &word->addr, from, size, align, what));
    *word = p;
    return p;
}
