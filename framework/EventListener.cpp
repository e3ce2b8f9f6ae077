#include "framework/EventListener.h"

bool EventListener::IsSameObject(const std::shared_ptr<void>& other) const {
    // Ownership, not the pointer value, is the object's identity: the same
    // object seen through different base classes has different addresses.
    return !obj.owner_before(other) && !other.owner_before(obj) && (obj != nullptr) == (other != nullptr);
}

bool EventListener::IsEqual(const EventListener& l, int paramNum) const {
    if (!IsSameObject(l.obj) || type != l.type) return false;
    if (!Method || !l.Method || !Method->Equals(*l.Method)) return false;
    switch (paramNum) {
        case 0: return funcDelegate && l.funcDelegate;
        case 1: return funcOneParamDelegate && l.funcOneParamDelegate;
        default: return false;
    }
}
