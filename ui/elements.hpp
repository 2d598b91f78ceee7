#pragma once

// Every element kind, for views that build trees.

#include "ui/anchored.hpp"
#include "ui/animation.hpp"
#include "ui/compositor_layer.hpp"
#include "ui/custom_element.hpp"
#include "ui/deferred.hpp"
#include "ui/div.hpp"
#include "ui/media_elements.hpp"
#include "ui/text_element.hpp"
