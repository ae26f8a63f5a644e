#pragma once
// Bulk element I/O for the native mesh file: positions as packed float
// triples, quantised tangents, texture coordinates, colours and corner
// indices at 1, 2 or 4 bytes. Files are little-endian and so is every
// supported host; a short read leaves zeros, like the scalar readers.
#include <cstdint>

#include "core/File.h"
#include "core/Vector.h"
#include "core/math/Math.h"

namespace Orvanel::MeshFileArrays {

// The width of an index list over count elements: 1, 2 or 4 bytes.
int indexWidth(int64_t count);
// Whether every index fits that width without losing bits.
bool indicesFit(const Vector<int> &indices, int width);

void writeVec3s(File &file, const Vector<Math::vec3> &values);
void readVec3s(File &file, Vector<Math::vec3> &values);
void writeQQuats(File &file, const Vector<Math::quat> &values);
void readQQuats(File &file, Vector<Math::quat> &values);
void writeVec2s(File &file, const Vector<Math::vec2> &values);
void readVec2s(File &file, Vector<Math::vec2> &values);
void writeBytes(File &file, const void *data, int64_t bytes);
void readBytes(File &file, void *data, int64_t bytes);
void writeIndices(File &file, const Vector<int> &indices, int width);
void readIndices(File &file, Vector<int> &indices, int width);

}  // namespace Orvanel::MeshFileArrays
