#pragma once
// The maths value types of the engine stand-in: Mathf, Vector2/3/4, Quaternion, Matrix4x4, Color,
// Color32, Rect, Bounds and Ray. Single precision, left-handed, y up; rotations follow Unity's
// conventions (Euler angles in degrees, applied Z first, then X, then Y).
//
// Default-constructed values are all zero, as a C# struct's default is (so a default Quaternion is
// not the identity; use Quaternion::identity).
#include "engine/Color.h"
#include "engine/Geometry.h"
#include "engine/Mathf.h"
#include "engine/Matrix4x4.h"
#include "engine/Quaternion.h"
#include "engine/Vector.h"
