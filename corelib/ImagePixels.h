#pragma once
// The Image wrappers that move pixels between scripts and the image: the
// five readers, the value and four-float forms of the five setters, and the
// whole pixel block to and from a Blob.
#include "core/Blob.h"
#include "core/math/Math.h"
#include "image/Image.h"
#include "script/values/Variable.h"

namespace Orvanel {
namespace ImagePixels {

// Readers: coordinates all ints (level 0, wrapped) or all floats (0..1,
// filtered); face and layer are plain ints. A vec4 by the format's class.
Math::vec4 get2D(const Image *image, const Variable &x, const Variable &y);
Math::vec4 get3D(const Image *image, const Variable &x, const Variable &y, const Variable &z);
Math::vec4 get2DArray(const Image *image, const Variable &x, const Variable &y, int layer);
Math::vec4 getCube(const Image *image, const Variable &x, const Variable &y, int face);
Math::vec4 getCube(const Image *image, const Math::vec3 &direction);
Math::vec4 getCubeArray(const Image *image, const Variable &x, const Variable &y, int face, int layer);
Math::vec4 getCubeArray(const Image *image, const Math::vec3 &direction, int layer);

// Setters at integer coordinates of level 0: one value chosen by its type,
// or four floats.
void set2D(Image *image, int x, int y, const Variable &value);
void set2D(Image *image, int x, int y, float r, float g, float b, float a);
void set3D(Image *image, int x, int y, int z, const Variable &value);
void set3D(Image *image, int x, int y, int z, float r, float g, float b, float a);
void setCube(Image *image, int x, int y, int face, const Variable &value);
void setCube(Image *image, int x, int y, int face, float r, float g, float b, float a);
void set2DArray(Image *image, int x, int y, int layer, const Variable &value);
void set2DArray(Image *image, int x, int y, int layer, float r, float g, float b, float a);
void setCubeArray(Image *image, int x, int y, int face, int layer, const Variable &value);
void setCubeArray(Image *image, int x, int y, int face, int layer, float r, float g, float b, float a);

// Every level of every face and layer, byte for byte.
void getPixels(const Image *image, Blob &blob);
void setPixels(Image *image, const Blob &blob);

}  // namespace ImagePixels
}  // namespace Orvanel
