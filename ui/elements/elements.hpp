#pragma once

// Every element kind, for views that build trees.

#include "ui/animation/animation.hpp"
#include "ui/animation/compositor_layer.hpp"
#include "ui/elements/anchored.hpp"
#include "ui/elements/custom_element.hpp"
#include "ui/elements/deferred.hpp"
#include "ui/elements/div.hpp"
#include "ui/elements/id_scope.hpp"
#include "ui/elements/media_elements.hpp"
#include "ui/elements/text_element.hpp"
