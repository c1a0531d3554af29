/*
 * Compares two draw lists and stops at the first difference. Screen size and clear colour are
 * tested first, then element counts, vertices, indices and commands. RedrawGate keeps the last
 * presented list as the reference, and the swap after presenting replaces it.
 */
#include "engine/redraw.h"

#include <cstring>
#include <utility>

namespace eng {
namespace {

bool SameVertices(const std::vector<Vertex>& a, const std::vector<Vertex>& b) {
    if (a.size() != b.size()) return false;
    // Floats from the same arithmetic on the same inputs are bit-identical; comparing bits
    // also treats a NaN as unchanged instead of forcing a redraw every frame.
    static_assert(sizeof(Vertex) == 6 * sizeof(float), "Vertex must stay padding-free for memcmp");
    // Sizes are equal by now, so both are empty here; an empty vector's data() may be null, which
    // memcmp must not be given.
    return a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Vertex)) == 0;
}

bool SameBits(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

bool SameCmd(const DrawCmd& a, const DrawCmd& b) {
    return a.kind == b.kind && a.first == b.first && a.count == b.count && a.bold == b.bold && a.display == b.display &&
           a.halign == b.halign && a.valign == b.valign && SameBits(&a.fontPx, &b.fontPx, sizeof a.fontPx) &&
           SameBits(&a.color, &b.color, sizeof a.color) && SameBits(&a.rect, &b.rect, sizeof a.rect) &&
           a.text == b.text;
}

}  // namespace

bool SameDrawList(const DrawList& a, const DrawList& b) {
    if (a.width != b.width || a.height != b.height || !SameBits(&a.clear, &b.clear, sizeof a.clear)) return false;
    // Counts must match before going on, because the memcmp and the command loop below take their
    // length from a alone.
    if (a.cmds.size() != b.cmds.size() || a.indices.size() != b.indices.size()) return false;
    if (!SameVertices(a.vertices, b.vertices)) return false;
    if (!a.indices.empty() && std::memcmp(a.indices.data(), b.indices.data(), a.indices.size() * sizeof(uint32_t)) != 0)
        return false;
    for (size_t i = 0; i < a.cmds.size(); ++i)
        if (!SameCmd(a.cmds[i], b.cmds[i])) return false;
    return true;
}

void RedrawGate::Presented(DrawList& built) {
    std::swap(last_, built);
    stale_ = false;
}

}  // namespace eng
