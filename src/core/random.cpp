// The shared pseudo-random sequence.
#include "core/random.h"

namespace tessaroy {

CRandom& StoryRandom() {
    static CRandom random;
    return random;
}

}  // namespace tessaroy
