/*
 * Fills a patch record in one call as a triangle or a quadrilateral, with two handle vectors for
 * each edge and one interior vector for each corner.
 */
#include "hostsdk/patch_mesh.h"

// The fourth corner, the fourth interior and the last two handles keep their old values, so
// readers must go by the type.
void Patch::setTri(int a, int b, int c, int ab, int ba, int bc, int cb, int ca, int ac, int i1,
                   int i2, int i3, DWORD sm) {
    type = PATCH_TRI;
    v[0] = a;
    v[1] = b;
    v[2] = c;
    const int handles[6] = {ab, ba, bc, cb, ca, ac};
    for (int i = 0; i < 6; ++i) vec[i] = handles[i];
    interior[0] = i1;
    interior[1] = i2;
    interior[2] = i3;
    smGroup = sm;
}

void Patch::setQuad(int a, int b, int c, int d, int ab, int ba, int bc, int cb, int cd, int dc,
                    int da, int ad, int i1, int i2, int i3, int i4, DWORD sm) {
    type = PATCH_QUAD;
    v[0] = a;
    v[1] = b;
    v[2] = c;
    v[3] = d;
    const int handles[8] = {ab, ba, bc, cb, cd, dc, da, ad};
    for (int i = 0; i < 8; ++i) vec[i] = handles[i];
    interior[0] = i1;
    interior[1] = i2;
    interior[2] = i3;
    interior[3] = i4;
    smGroup = sm;
}
