#pragma once
// What this program adds to the toolkit's classes beyond what the toolkit itself reads:
// activation helpers the scripts call as methods, and the custom-shape fills and point
// functions of the sprite base.
#include <vector>

#include "engine/Math.h"
#include "uikit/UIBasicSprite.h"

namespace ui {

using engine::Color;
using engine::Rect;
using engine::Vector2;
using engine::Vector3;

// Sets the active state of the component's scene object.
void SetActive(engine::Component& c, bool isActive);

// A point moved towards a centre by a rate per axis: (1, 1) leaves it, (0, 0) gives the centre.
Vector2 CalcVector2Rate(const Vector2& center, const Vector2& orig, const Vector2& rate);
// The same for a 3D point; its z is dropped.
Vector3 CalcVector3Rate(const Vector2& center, const Vector3& orig, const Vector2& rate);

// The custom-shape fills: a six-point polygon, an ellipse fan, and a quadrilateral whose
// corners move towards the centre, cropping the image (isUV) or warping it.
void HexgonFill(uikit::UIBasicSprite& s, uikit::VertexList& verts, uikit::UvList& uvs,
                uikit::ColorList& cols, const Rect& outer, const Rect& inner, const std::vector<Vector2>& dots);
void CircleFill(uikit::UIBasicSprite& s, uikit::VertexList& verts, uikit::UvList& uvs,
                uikit::ColorList& cols, const Rect& outer, const Rect& inner, int edges, float offsetAngle);
void RectFill(uikit::UIBasicSprite& s, uikit::VertexList& verts, uikit::UvList& uvs,
              uikit::ColorList& cols, const Rect& outer, const Rect& inner, const Vector2& bl, const Vector2& tl,
              const Vector2& tr, const Vector2& br, bool isUV);

}  // namespace ui
