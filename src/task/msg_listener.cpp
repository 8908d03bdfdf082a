// Listener lifetime: a destroyed listener leaves every list that holds it.
#include "task/msg_listener.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace tessaroy {

namespace {
// Never destroyed: listeners with static storage may go after every other static.
std::mutex& HoldersMutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::vector<IListenerHolder*>& Holders() {
    static auto* holders = new std::vector<IListenerHolder*>;
    return *holders;
}
}  // namespace

void AddListenerHolder(IListenerHolder* holder) {
    std::lock_guard lock(HoldersMutex());
    Holders().push_back(holder);
}

void RemoveListenerHolder(IListenerHolder* holder) {
    std::lock_guard lock(HoldersMutex());
    auto& h = Holders();
    h.erase(std::remove(h.begin(), h.end(), holder), h.end());
}

CMsgListener::~CMsgListener() {
    std::vector<IListenerHolder*> holders;
    {
        std::lock_guard lock(HoldersMutex());
        holders = Holders();
    }
    for (IListenerHolder* h : holders) h->Forget(this);
}

}  // namespace tessaroy
