#pragma once

#include <glib-object.h>

#include <utility>

namespace norvek::shell {

// A move-only owner of one GObject reference. The way it is made says whether
// it takes over a reference the caller already holds (adopt), adds one (ref),
// or sinks a floating reference (ref_sink), so every owner is explicit about
// where its reference came from.
template <typename T> class GObjectPtr {
public:
    GObjectPtr() = default;

    static GObjectPtr adopt(T* object) { return GObjectPtr(object); }
    static GObjectPtr ref(T* object) { return GObjectPtr(object ? static_cast<T*>(g_object_ref(object)) : nullptr); }
    static GObjectPtr ref_sink(T* object)
    {
        return GObjectPtr(object ? static_cast<T*>(g_object_ref_sink(object)) : nullptr);
    }

    GObjectPtr(GObjectPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr&& other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.m_object, nullptr));
        return *this;
    }
    GObjectPtr(const GObjectPtr&) = delete;
    GObjectPtr& operator=(const GObjectPtr&) = delete;
    ~GObjectPtr() { reset(); }

    T* get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    void reset(T* object = nullptr)
    {
        if (m_object)
            g_object_unref(m_object);
        m_object = object;
    }

private:
    explicit GObjectPtr(T* object) : m_object(object) {}
    T* m_object = nullptr;
};

// Removes a GLib main-loop source when the owner goes away.
class SourceId {
public:
    SourceId() = default;
    explicit SourceId(guint id) : m_id(id) {}
    SourceId(SourceId&& other) noexcept : m_id(std::exchange(other.m_id, 0)) {}
    SourceId& operator=(SourceId&& other) noexcept
    {
        if (this != &other) {
            remove();
            m_id = std::exchange(other.m_id, 0);
        }
        return *this;
    }
    ~SourceId() { remove(); }
    void remove()
    {
        if (m_id)
            g_source_remove(m_id);
        m_id = 0;
    }
    // The source ended by itself (its callback returned G_SOURCE_REMOVE).
    void forget() { m_id = 0; }

private:
    guint m_id = 0;
};

} // namespace norvek::shell
