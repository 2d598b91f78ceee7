#pragma once

// Handles to entities: state owned by the App and reached through counted handles.
//
//   Entity<T>      a strong handle; the entity lives while one exists (and is released at the end of
//                  the update cycle in which the last one goes).
//   WeakEntity<T>  does not keep the entity alive; upgrade() fails once it is released.
//
// Handles may be copied, moved and dropped on any thread. The value behind them is read and updated
// only on the UI thread, through the App (`entity.read(app)`, `entity.update(cx, fn)`); those two
// are defined with the App in "ui/runtime/app.hpp".

#include <optional>
#include <utility>

#include "ui/core/contract.hpp"
#include "ui/core/type_id.hpp"
#include "ui/runtime/entity_id.hpp"
#include "ui/runtime/entity_refs.hpp"

namespace ui {

class App;
template <class T>
class Context;
template <class T>
class Entity;
template <class T>
class WeakEntity;
class AnyWeakEntity;

// A strong handle of any type.
class AnyEntity {
  public:
    AnyEntity() = default;
    AnyEntity(const AnyEntity& other) : refs_(other.refs_), id_(other.id_), type_(other.type_) { retain(); }
    AnyEntity(AnyEntity&& other) noexcept
        : refs_(std::exchange(other.refs_, nullptr)), id_(std::exchange(other.id_, {})), type_(other.type_) {}
    AnyEntity& operator=(AnyEntity other) noexcept {
        swap(other);
        return *this;
    }
    ~AnyEntity() { reset(); }

    EntityId id() const { return id_; }
    TypeId type() const { return type_; }
    explicit operator bool() const { return refs_ != nullptr; }
    AnyWeakEntity downgrade() const;
    void reset() {
        if (refs_ != nullptr) {
            refs_->release(id_);
            refs_->release_table();
            refs_ = nullptr;
            id_ = {};
        }
    }
    // The typed handle; stops the program when the entity is of another type.
    template <class T>
    Entity<T> downcast() const&;
    template <class T>
    Entity<T> downcast() &&;

    bool operator==(const AnyEntity& other) const { return id_ == other.id_ && refs_ == other.refs_; }

    // --- For the App --------------------------------------------------------------------------
    // Adopts a strong count already taken on `refs` for `id`.
    static AnyEntity adopt(EntityRefs& refs, EntityId id, TypeId type) {
        refs.retain_table();
        return AnyEntity(&refs, id, type);
    }
    EntityRefs* refs() const { return refs_; }

  private:
    AnyEntity(EntityRefs* refs, EntityId id, TypeId type) : refs_(refs), id_(id), type_(type) {}
    void retain() {
        if (refs_ != nullptr) {
            refs_->retain(id_);
            refs_->retain_table();
        }
    }
    void swap(AnyEntity& other) noexcept {
        std::swap(refs_, other.refs_);
        std::swap(id_, other.id_);
        std::swap(type_, other.type_);
    }

    EntityRefs* refs_ = nullptr;
    EntityId id_;
    TypeId type_;
};

// A weak handle of any type.
class AnyWeakEntity {
  public:
    AnyWeakEntity() = default;
    AnyWeakEntity(const AnyWeakEntity& other) : refs_(other.refs_), id_(other.id_), type_(other.type_) {
        if (refs_ != nullptr) {
            refs_->retain_table();
        }
    }
    AnyWeakEntity(AnyWeakEntity&& other) noexcept
        : refs_(std::exchange(other.refs_, nullptr)), id_(std::exchange(other.id_, {})), type_(other.type_) {}
    AnyWeakEntity& operator=(AnyWeakEntity other) noexcept {
        std::swap(refs_, other.refs_);
        std::swap(id_, other.id_);
        std::swap(type_, other.type_);
        return *this;
    }
    ~AnyWeakEntity() {
        if (refs_ != nullptr) {
            refs_->release_table();
        }
    }

    EntityId id() const { return id_; }
    TypeId type() const { return type_; }
    // A strong handle while the entity is alive; nothing once it was released.
    std::optional<AnyEntity> upgrade() const {
        if (refs_ == nullptr || !refs_->try_upgrade(id_)) {
            return std::nullopt;
        }
        return AnyEntity::adopt(*refs_, id_, type_);
    }
    bool is_alive() const { return refs_ != nullptr && refs_->exists(id_) && refs_->strong_count(id_) > 0; }
    bool operator==(const AnyWeakEntity& other) const { return id_ == other.id_ && refs_ == other.refs_; }

    // For the App: a weak handle to a live entity.
    static AnyWeakEntity make(EntityRefs& refs, EntityId id, TypeId type) {
        return AnyWeakEntity(&refs, id, type);
    }

  private:
    friend class AnyEntity;
    AnyWeakEntity(EntityRefs* refs, EntityId id, TypeId type) : refs_(refs), id_(id), type_(type) {
        refs_->retain_table();
    }

    EntityRefs* refs_ = nullptr;
    EntityId id_;
    TypeId type_;
};

inline AnyWeakEntity AnyEntity::downgrade() const {
    expect(refs_ != nullptr, "downgrade() of an empty entity handle");
    return AnyWeakEntity(refs_, id_, type_);
}

// A strong handle to an entity holding a T.
template <class T>
class Entity {
  public:
    using value_type = T;

    Entity() = default;

    EntityId id() const { return any_.id(); }
    explicit operator bool() const { return static_cast<bool>(any_); }
    const AnyEntity& any() const& { return any_; }
    AnyEntity into_any() && { return std::move(any_); }
    WeakEntity<T> downgrade() const;
    bool operator==(const Entity& other) const { return any_ == other.any_; }

    // The value, for reading. UI thread; stops the program while the entity is being updated.
    const T& read(App& app) const;
    // Runs `f(T&, Context<T>&)` with the value leased out for change and returns what f returns.
    // `app` may be the App or any Context (which converts to it).
    template <class F>
    decltype(auto) update(App& app, F&& f) const;

    static Entity from_any(AnyEntity any) {
        expect(!any || any.type() == TypeId::of<T>(), "an entity handle was cast to a type it does not hold");
        Entity entity;
        entity.any_ = std::move(any);
        return entity;
    }

  private:
    AnyEntity any_;
};

// A weak handle to an entity holding a T.
template <class T>
class WeakEntity {
  public:
    WeakEntity() = default;
    explicit WeakEntity(AnyWeakEntity any) : any_(std::move(any)) {}

    EntityId id() const { return any_.id(); }
    std::optional<Entity<T>> upgrade() const {
        auto strong = any_.upgrade();
        if (!strong) {
            return std::nullopt;
        }
        return Entity<T>::from_any(std::move(*strong));
    }
    bool is_alive() const { return any_.is_alive(); }
    const AnyWeakEntity& any() const { return any_; }
    bool operator==(const WeakEntity& other) const { return any_ == other.any_; }

    // Updates the entity if it is still alive; otherwise EntityReleased. Defined with the App.
    template <class F>
    auto update(App& app, F&& f) const;

  private:
    AnyWeakEntity any_;
};

// The entity behind a weak handle was released.
struct EntityReleased {
    bool operator==(const EntityReleased&) const = default;
};

template <class T>
WeakEntity<T> Entity<T>::downgrade() const {
    return WeakEntity<T>(any_.downgrade());
}

template <class T>
Entity<T> AnyEntity::downcast() const& {
    return Entity<T>::from_any(*this);
}

template <class T>
Entity<T> AnyEntity::downcast() && {
    return Entity<T>::from_any(std::move(*this));
}

}  // namespace ui
