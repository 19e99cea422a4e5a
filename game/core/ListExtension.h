#pragma once
#include <iterator>
#include <utility>

#include "engine/math/Random.h"

namespace vantor {

struct ListExtension {
    // Shuffles in place with the shared random generator. The drawn index is always below
    // the one it swaps with, so every element leaves its place: the result is one cycle
    // through the whole list, never the original order (lists of 0 or 1 stay as they are).
    template <class List>
    static void Shuffle(List& list) {
        using std::swap;
        int i = static_cast<int>(std::size(list));
        while (i > 1) {
            --i;
            int k = Random::Range(0, i);  // 0 .. i - 1
            swap(list[k], list[i]);
        }
    }
};

}  // namespace vantor
