/*
 * Puts a disc tree into one fixed order, a folder's children by name and then each subfolder's in
 * turn.
 */
#include "platform/host/host_disc_image.h"

#include <algorithm>

static int compare_ignoring_case(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        // Only ASCII letters are folded, so the order does not depend on the locale.
        if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca + 32);
        if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb + 32);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return 0;
}

void host_disc_sort(host_disc_node& dir) {
    std::sort(dir.children.begin(), dir.children.end(),
              [](const host_disc_node& a, const host_disc_node& b) {
                  int c = compare_ignoring_case(a.name, b.name);
                  // Names equal but for case, such as a.txt and A.TXT, fall back to a byte
                  // comparison, which puts A.TXT first.
                  return c != 0 ? c < 0 : a.name < b.name;
              });
    for (host_disc_node& child : dir.children) {
        if (child.is_dir) host_disc_sort(child);
    }
}
