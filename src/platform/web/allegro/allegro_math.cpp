// Allegro's float matrix arithmetic, operation for operation as its C code
// (math3d.c, c/cmisc.c) does it, so that every float comes out with the same
// bits: float products and sums, the rotation's sine and cosine in double,
// the normalisation's reciprocal in double. Built without contraction into
// fused multiply-adds.
#include <allegro.h>

#include <cmath>

MATRIX_f identity_matrix_f = {
    {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
    {0.0f, 0.0f, 0.0f},
};

void get_translation_matrix_f(MATRIX_f* m, float x, float y, float z) {
    *m = identity_matrix_f;
    m->t[0] = x;
    m->t[1] = y;
    m->t[2] = z;
}

void get_scaling_matrix_f(MATRIX_f* m, float x, float y, float z) {
    *m = identity_matrix_f;
    m->v[0][0] = x;
    m->v[1][1] = y;
    m->v[2][2] = z;
}

// a is in Allegro's degrees: 256 to a circle.
void get_vector_rotation_matrix_f(MATRIX_f* m, float x, float y, float z, float a) {
    const double radians = a * AL_PI / 128.0;
    const float c = float(std::cos(radians));
    const float s = float(std::sin(radians));
    const float cc = 1 - c;
    normalize_vector_f(&x, &y, &z);

    m->v[0][0] = (cc * x * x) + c;
    m->v[0][1] = (cc * x * y) + (z * s);
    m->v[0][2] = (cc * x * z) - (y * s);

    m->v[1][0] = (cc * x * y) - (z * s);
    m->v[1][1] = (cc * y * y) + c;
    m->v[1][2] = (cc * z * y) + (x * s);

    m->v[2][0] = (cc * x * z) + (y * s);
    m->v[2][1] = (cc * y * z) - (x * s);
    m->v[2][2] = (cc * z * z) + c;

    m->t[0] = m->t[1] = m->t[2] = 0;
}

void matrix_mul_f(const MATRIX_f* m1, const MATRIX_f* m2, MATRIX_f* out) {
    MATRIX_f temp;
    if (m1 == out) {
        temp = *m1;
        m1 = &temp;
    } else if (m2 == out) {
        temp = *m2;
        m2 = &temp;
    }
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++)
            out->v[i][j] = (m1->v[0][j] * m2->v[i][0]) + (m1->v[1][j] * m2->v[i][1]) +
                           (m1->v[2][j] * m2->v[i][2]);
        out->t[i] = (m1->t[0] * m2->v[i][0]) + (m1->t[1] * m2->v[i][1]) + (m1->t[2] * m2->v[i][2]) +
                    m2->t[i];
    }
}

void apply_matrix_f(const MATRIX_f* m, float x, float y, float z, float* xout, float* yout,
                    float* zout) {
    *xout = x * m->v[0][0] + y * m->v[0][1] + z * m->v[0][2] + m->t[0];
    *yout = x * m->v[1][0] + y * m->v[1][1] + z * m->v[1][2] + m->t[1];
    *zout = x * m->v[2][0] + y * m->v[2][1] + z * m->v[2][2] + m->t[2];
}

// The sum is a float; C's sqrt takes it as a double.
float vector_length_f(float x, float y, float z) {
    return float(std::sqrt(double(x * x + y * y + z * z)));
}

void normalize_vector_f(float* x, float* y, float* z) {
    const float length = float(1.0 / double(vector_length_f(*x, *y, *z)));
    *x *= length;
    *y *= length;
    *z *= length;
}

void cross_product_f(float x1, float y1, float z1, float x2, float y2, float z2, float* xout,
                     float* yout, float* zout) {
    *xout = (y1 * z2) - (z1 * y2);
    *yout = (z1 * x2) - (x1 * z2);
    *zout = (x1 * y2) - (y1 * x2);
}
