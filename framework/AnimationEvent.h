#pragma once
// Lets code hear that an animation finished: the clip's end event calls
// OnAnimFinished, which tells every subscriber of onAnimFinished.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Engine.h"

class AnimationEvent : public Engine::Component {
public:
    // Callbacks without arguments, called in subscription order. Subscribing
    // returns an id that unsubscribes exactly that callback.
    class Callbacks {
    public:
        using Id = uint64_t;
        Id Subscribe(std::function<void()> callback);
        // False when no callback had that id.
        bool Unsubscribe(Id id);
        size_t Count() const { return m_entries.size(); }

    private:
        friend class AnimationEvent;
        struct Entry {
            Id Key;
            std::function<void()> Callback;
        };
        std::vector<Entry> m_entries;
        Id m_lastId = 0;
    };

    Callbacks onAnimFinished;

    // A subscriber may subscribe or unsubscribe while this runs; those added
    // meanwhile hear the next call, those removed meanwhile are skipped. One
    // that throws is logged and the others still run.
    void OnAnimFinished();

    void LoadFields(Engine::Fields& fields) override;
};
