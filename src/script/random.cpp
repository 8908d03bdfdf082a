// The shared pseudo-random sequence.
#include "script/random.h"

CRandom& StoryRandom() {
    static CRandom random;
    return random;
}
