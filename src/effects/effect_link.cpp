// The completion link: notifying wakes the waiter once.
#include "effects/effect_link.h"

namespace tessaroy {

void CEffectLink::Notify() {
    if (m_target == nullptr) return;
    m_target->SetDone(1);
    m_target = nullptr;
}

}  // namespace tessaroy
