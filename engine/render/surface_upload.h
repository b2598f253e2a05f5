#pragma once
// A surface's vertex buffer holds only the arrays the surface has. A software renderer keeps
// every buffer in main memory, and most surfaces have no bones (and merged shadow geometry
// nothing but positions), so a fixed layout of every attribute spent more on padding than on
// the vertices themselves. An array a surface lacks is read as its one constant value instead
// (the value a filled-in array held before): normal (0, 1, 0), UV 0, colour white, no bones.

namespace eng {

class Mesh;

/// Uploads a surface's arrays into its GPU buffers when they are missing or stale, then tells
/// the mesh (`Mesh::arrays_uploaded`), which may let go of its CPU copy.
void upload_surface(const Mesh& mesh, int surface);

/// Bytes one vertex takes in the buffer of a surface with these arrays.
int vertex_stride(bool normals, bool uvs, bool colours, bool bones);

}  // namespace eng
