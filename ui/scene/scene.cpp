/*
 * Collects what one frame draws into one vector per primitive kind, while paint_order_ records the
 * order across kinds as kind and index pairs. Layers form a tree stored parents first, which lets
 * their world transforms and opacities be composed in a single forward pass. A frame is built with
 * add_layer and the insert overloads, then read through batches. When only layers move, set_layer
 * changes their own values and compose_layers must follow before the world values are read.
 */
#include "ui/scene/scene.hpp"

#include "ui/core/contract.hpp"

namespace ui {

Scene::Scene() {
    layers_.push_back(SceneLayer{});
}

void Scene::clear() {
    // Cuts back to the root layer made by the constructor, so layer indices handed out earlier no
    // longer hold. The scale factor is left as it was.
    layers_.resize(1);
    quads_.clear();
    shadows_.clear();
    monochrome_sprites_.clear();
    polychrome_sprites_.clear();
    paint_order_.clear();
}

LayerIndex Scene::add_layer(LayerIndex parent, const Transform2D& transform, float opacity,
                            std::optional<Bounds> clip) {
    // The parent must already exist, which keeps every parent at a lower index than its children;
    // compose_layers depends on that.
    expect(parent < layers_.size(), "a scene layer was added under a layer that does not exist");
    // This reference points into layers_, so it must not be used after the push_back below, which
    // may move the storage.
    const SceneLayer& up = layers_[parent];
    SceneLayer layer;
    layer.parent = parent;
    layer.transform = transform;
    layer.opacity = opacity;
    layer.clip = clip;
    layer.world = up.world * transform;
    // Opacities multiply down the chain: 0.5 under a parent whose world opacity is 0.5 gives 0.25.
    layer.world_opacity = up.world_opacity * opacity;
    layers_.push_back(layer);
    return static_cast<LayerIndex>(layers_.size() - 1);
}

void Scene::set_layer(LayerIndex layer, const Transform2D& transform, float opacity) {
    // Layer 0 is refused because it stands for the window, and compose_layers starts at 1 and
    // would not carry a change to it.
    expect(layer > 0 && layer < layers_.size(), "a scene layer that does not exist was moved");
    layers_[layer].transform = transform;
    layers_[layer].opacity = opacity;
}

void Scene::compose_layers() {
    // A layer is added after its parent, so one pass in order composes every chain.
    for (std::size_t i = 1; i < layers_.size(); ++i) {
        SceneLayer& layer = layers_[i];
        const SceneLayer& up = layers_[layer.parent];
        layer.world = up.world * layer.transform;
        layer.world_opacity = up.world_opacity * layer.opacity;
    }
}

void Scene::insert(const Quad& quad) {
    // The index is taken before the push, when the vector's size is the position the new quad will
    // get. The other overloads rely on the same order.
    paint_order_.push_back({PrimitiveKind::Quad, static_cast<std::uint32_t>(quads_.size())});
    quads_.push_back(quad);
}

void Scene::insert(const Shadow& shadow) {
    paint_order_.push_back({PrimitiveKind::Shadow, static_cast<std::uint32_t>(shadows_.size())});
    shadows_.push_back(shadow);
}

void Scene::insert(MonochromeSprite sprite) {
    paint_order_.push_back(
        {PrimitiveKind::MonochromeSprite, static_cast<std::uint32_t>(monochrome_sprites_.size())});
    monochrome_sprites_.push_back(std::move(sprite));
}

void Scene::insert(PolychromeSprite sprite) {
    paint_order_.push_back(
        {PrimitiveKind::PolychromeSprite, static_cast<std::uint32_t>(polychrome_sprites_.size())});
    polychrome_sprites_.push_back(std::move(sprite));
}

LayerIndex Scene::layer_of(PrimitiveRef ref) const {
    switch (ref.kind) {
        case PrimitiveKind::Quad:
            return quads_[ref.index].layer;
        case PrimitiveKind::Shadow:
            return shadows_[ref.index].layer;
        case PrimitiveKind::MonochromeSprite:
            return monochrome_sprites_[ref.index].layer;
        case PrimitiveKind::PolychromeSprite:
            return polychrome_sprites_[ref.index].layer;
    }
    return 0;
}

// Merges neighbours in the paint order only, so drawing the batches in turn keeps the overlap
// right. Two quads, a shadow and a third quad on one layer give quads 0 to 1, shadow 0, then quad
// 2 as a batch of its own.
std::vector<PrimitiveBatch> Scene::batches() const {
    std::vector<PrimitiveBatch> batches;
    for (const PrimitiveRef ref : paint_order_) {
        const LayerIndex layer = layer_of(ref);
        if (!batches.empty()) {
            PrimitiveBatch& last = batches.back();
            if (last.kind == ref.kind && last.layer == layer && last.first + last.count == ref.index) {
                ++last.count;
                continue;
            }
        }
        batches.push_back({ref.kind, layer, ref.index, 1});
    }
    return batches;
}

}  // namespace ui
