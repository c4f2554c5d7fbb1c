/* A shared library for the external-call tests: one export per call shape.

   fR, fAR, fBAR, ... : every shape of 0 to 4 arguments, named by its
   signature code (units digit the result, 1 real and 2 string; the digit of
   10^k the k-th argument). Each computes v = sum of d_k * 10^k over its
   arguments, d_k being a real argument's value or a string argument's
   length, so the tests see every argument arrive in its place and in its
   form; the 0-argument ones give 7. A real result is v, a string result v
   in decimal ("%g").
   reals5 .. reals16: sum of k * x_k (k = 1 ..), every argument a double.
   Plus a null text result, an echo, a load counter and a call log. */
#include <stdio.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

typedef double T1;
typedef const char* T2;
#define D1(x) (x)
#define D2(x) ((double)strlen(x))

static char text[64];
static const char* Text(double v) {
  snprintf(text, sizeof text, "%g", v);
  return text;
}
#define RT1 double
#define RT2 const char*
#define RET1(v) (v)
#define RET2(v) Text(v)

#define F0(r) \
  EXPORT RT##r f##r(void) { return RET##r(7.0); }
#define F1(r, a) \
  EXPORT RT##r f##a##r(T##a x1) { return RET##r(D##a(x1) * 10); }
#define F2(r, a, b) \
  EXPORT RT##r f##b##a##r(T##a x1, T##b x2) { return RET##r(D##a(x1) * 10 + D##b(x2) * 100); }
#define F3(r, a, b, c)                                                      \
  EXPORT RT##r f##c##b##a##r(T##a x1, T##b x2, T##c x3) {                   \
    return RET##r(D##a(x1) * 10 + D##b(x2) * 100 + D##c(x3) * 1000);        \
  }
#define F4(r, a, b, c, d)                                                            \
  EXPORT RT##r f##d##c##b##a##r(T##a x1, T##b x2, T##c x3, T##d x4) {                \
    return RET##r(D##a(x1) * 10 + D##b(x2) * 100 + D##c(x3) * 1000 + D##d(x4) * 10000); \
  }

#define ALL1(r) F1(r, 1) F1(r, 2)
#define ALL2(r) F2(r, 1, 1) F2(r, 1, 2) F2(r, 2, 1) F2(r, 2, 2)
#define ALL3_(r, a) F3(r, a, 1, 1) F3(r, a, 1, 2) F3(r, a, 2, 1) F3(r, a, 2, 2)
#define ALL3(r) ALL3_(r, 1) ALL3_(r, 2)
#define ALL4__(r, a, b) F4(r, a, b, 1, 1) F4(r, a, b, 1, 2) F4(r, a, b, 2, 1) F4(r, a, b, 2, 2)
#define ALL4_(r, a) ALL4__(r, a, 1) ALL4__(r, a, 2)
#define ALL4(r) ALL4_(r, 1) ALL4_(r, 2)
#define SHAPES(r) F0(r) ALL1(r) ALL2(r) ALL3(r) ALL4(r)

SHAPES(1)
SHAPES(2)

#define W(k) + k * x##k
EXPORT double reals5(T1 x1, T1 x2, T1 x3, T1 x4, T1 x5) { return 0 W(1) W(2) W(3) W(4) W(5); }
EXPORT double reals6(T1 x1, T1 x2, T1 x3, T1 x4, T1 x5, T1 x6) { return 0 W(1) W(2) W(3) W(4) W(5) W(6); }
EXPORT double reals7(T1 x1, T1 x2, T1 x3, T1 x4, T1 x5, T1 x6, T1 x7) {
  return 0 W(1) W(2) W(3) W(4) W(5) W(6) W(7);
}
EXPORT double reals8(T1 x1, T1 x2, T1 x3, T1 x4, T1 x5, T1 x6, T1 x7, T1 x8) {
  return 0 W(1) W(2) W(3) W(4) W(5) W(6) W(7) W(8);
}
EXPORT double reals9(T1 x1, T1 x2, T1 x3, T1 x4, T1 x5, T1 x6, T1 x7, T1 x8, T1 x9) {
  return 0 W(1) W(2) W(3) W(4) W(5) W(6) W(7) W(8) W(9);
}
EXPORT double reals10(T1 x1, T1 x2, T1 x3, T1 x4, T1 x5, T1 x6, T1 x7, T1 x8, T1 x9, T1 x10) {
  return 0 W(1) W(2) W(3) W(4) W(5) W(6) W(7) W(8) W(9) W(10);
}
EXPORT double reals11(T1 x1, T1 x2, T1 x3, T1 x4, T1 x5, T1 x6, T1 x7, T1 x8, T1 x9, T1 x10, T1 x11) {
  return 0 W(1) W(2) W(3) W(4) W(5) W(6) W(7) W(8) W(9) W(10) W(11);
}
EXPORT double reals12(T1 x1, T1 x2, T1 x3, T1 x4, T1 x5, T1 x6, T1 x7, T1 x8, T1 x9, T1 x10, T1 x11, T1 x12) {
  return 0 W(1) W(2) W(3) W(4) W(5) W(6) W(7) W(8) W(9) W(10) W(11) W(12);
}
EXPORT double reals13(T1 x1, T1 x2, T1 x3, T1 x4, T1 x5, T1 x6, T1 x7, T1 x8, T1 x9, T1 x10, T1 x11, T1 x12,
                      T1 x13) {
  return 0 W(1) W(2) W(3) W(4) W(5) W(6) W(7) W(8) W(9) W(10) W(11) W(12) W(13);
}
EXPORT double reals14(T1 x1, T1 x2, T1 x3, T1 x4, T1 x5, T1 x6, T1 x7, T1 x8, T1 x9, T1 x10, T1 x11, T1 x12,
                      T1 x13, T1 x14) {
  return 0 W(1) W(2) W(3) W(4) W(5) W(6) W(7) W(8) W(9) W(10) W(11) W(12) W(13) W(14);
}
EXPORT double reals15(T1 x1, T1 x2, T1 x3, T1 x4, T1 x5, T1 x6, T1 x7, T1 x8, T1 x9, T1 x10, T1 x11, T1 x12,
                      T1 x13, T1 x14, T1 x15) {
  return 0 W(1) W(2) W(3) W(4) W(5) W(6) W(7) W(8) W(9) W(10) W(11) W(12) W(13) W(14) W(15);
}
EXPORT double reals16(T1 x1, T1 x2, T1 x3, T1 x4, T1 x5, T1 x6, T1 x7, T1 x8, T1 x9, T1 x10, T1 x11, T1 x12,
                      T1 x13, T1 x14, T1 x15, T1 x16) {
  return 0 W(1) W(2) W(3) W(4) W(5) W(6) W(7) W(8) W(9) W(10) W(11) W(12) W(13) W(14) W(15) W(16);
}

EXPORT const char* null_text(void) { return NULL; }
EXPORT const char* echo(const char* s) { return s; }

/* Counts calls since the library was loaded: a fresh load starts again at 1. */
static double calls;
EXPORT double count_calls(void) { return ++calls; }

/* Appends the text and a line feed to "calls.txt" in the current folder; 1
   when written. */
EXPORT double log_call(const char* line) {
  FILE* f = fopen("calls.txt", "a");
  if (!f) return 0;
  fprintf(f, "%s\n", line);
  fclose(f);
  return 1;
}

/* Initialisation and finalisation functions of an extension package. */
EXPORT double log_init(void) { return log_call("dll init"); }
EXPORT double log_final(void) { return log_call("dll final"); }
