// The shared pseudo-random sequence.
#include "core/random.h"

CRandom& StoryRandom() {
    static CRandom random;
    return random;
}
