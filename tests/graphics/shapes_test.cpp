// The vertices the shape routines send: corner sorting and the 0.01 edge,
// circle rings, rounded rectangles, arrows, health bars and user primitives.
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/color.h"
#include "graphics/shapes.h"
#include "tests/support/fixtures/gl_fixture.h"

using ShapeTest = GlTest;

TEST_F(ShapeTest, RectangleCornersAreSortedAndTheFarEdgesMoved) {
  DrawRectangle(10, 10, 0, 0, false);
  const RShapeRecord& r = LastShape();
  EXPECT_EQ(r.kind, 6);
  EXPECT_EQ(r.primitive_count, 2);
  EXPECT_FLOAT_EQ(r.x[0], 0);
  EXPECT_FLOAT_EQ(r.y[0], 0);
  EXPECT_FLOAT_EQ(r.x[2], 10.01f);
  EXPECT_FLOAT_EQ(r.y[2], 10.01f);
  DrawRectangle(0, 0, 10.5, 3, true);  // a fractional edge stays
  EXPECT_EQ(LastShape().kind, 3);
  EXPECT_EQ(LastShape().primitive_count, 4);
  EXPECT_FLOAT_EQ(LastShape().x[1], 10.5f);
  EXPECT_FLOAT_EQ(LastShape().x[4], LastShape().x[0]);
}

TEST_F(ShapeTest, RectangleColoursStayWithTheirCornersWhenSorted) {
  DrawRectangleColor(10, 10, 0, 0, 1, 2, 3, 4, false);  // given from the bottom-right
  const RShapeRecord& r = LastShape();
  // The corner given as top-left (colour 1) is really the bottom-right one.
  EXPECT_EQ(r.argb[2] & 0xFFFFFF, ColorAlphaToARGB(1, 1) & 0xFFFFFF);
  EXPECT_EQ(r.argb[0] & 0xFFFFFF, ColorAlphaToARGB(3, 1) & 0xFFFFFF);
}

TEST_F(ShapeTest, CirclesAreClosedRingsOfThePrecision) {
  DrawCircle(50, 50, 10, true);
  EXPECT_EQ(LastShape().kind, 3);
  EXPECT_EQ(LastShape().primitive_count, 24);
  EXPECT_FLOAT_EQ(LastShape().x[0], LastShape().x[24]);
  EXPECT_FLOAT_EQ(LastShape().y[0], LastShape().y[24]);
  DrawCircle(50, 50, 10, false);
  EXPECT_EQ(LastShape().kind, 6);
  EXPECT_EQ(LastShape().primitive_count, 24);
  EXPECT_FLOAT_EQ(LastShape().x[0], 50);
  EXPECT_FLOAT_EQ(LastShape().x[1], 60);
}

TEST_F(ShapeTest, SmallRoundRectangleIsTheInscribedEllipse) {
  DrawRoundRect(0, 0, 4, 4, 10, 10, false);
  const RShapeRecord& r = LastShape();
  EXPECT_EQ(r.primitive_count, 24 + 4);
  // Every rim point lies on the ellipse inscribed in (0, 0)-(4.01, 4.01).
  const double c = 2.005, rad = 2.005;
  for (int i = 1; i <= 28; ++i) EXPECT_NEAR(std::hypot(r.x[i] - c, r.y[i] - c), rad, 1e-4) << i;
  DrawRoundRect(0, 0, 40, 20, 10, 10, true);
  EXPECT_EQ(LastShape().kind, 3);
  EXPECT_EQ(LastShape().primitive_count, 24 + 5);
}

TEST_F(ShapeTest, ArrowsAndWideLinesOfZeroLengthDrawNothing) {
  DrawLine(0, 0, 1, 1);
  DrawArrow(5, 5, 5, 5, 10);
  EXPECT_EQ(LastShape().kind, 2);  // still the line
  DrawArrow(0, 0, 10, 0, 100);     // size limited to the length
  EXPECT_EQ(LastShape().kind, 4);
  EXPECT_FLOAT_EQ(LastShape().x[0], 0);
  EXPECT_NEAR(LastShape().y[0], 10.0 / 3, 1e-5);
  DrawLineWidth(3, 3, 3, 3, 4);
  EXPECT_EQ(LastShape().kind, 4);
}

TEST_F(ShapeTest, HealthBarLengthAndColour) {
  DrawHealthBar(0, 0, 100, 10, 150, 0, 0x0000FF, 0x00FFFF, 0x00FF00, 0, false, false);
  EXPECT_FLOAT_EQ(LastShape().x[1], 100.01f);
  EXPECT_EQ(LastShape().argb[0] & 0xFFFFFF, 0x00FF00u);  // max colour (ARGB green)
  DrawHealthBar(0, 0, 100, 10, 50, 0, 0x0000FF, 0x00FFFF, 0x00FF00, 0, false, false);
  EXPECT_FLOAT_EQ(LastShape().x[1], 50.01f);
  EXPECT_EQ(LastShape().argb[0] & 0xFFFFFF, 0xFFFF00u);  // mid colour
  DrawHealthBar(0, 0, 100, 10, 25, 0, 0x0000FF, 0x00FFFF, 0x00FF00, 3, false, false);
  EXPECT_FLOAT_EQ(LastShape().y[0], 7.5f);  // from the bottom
}

TEST_F(ShapeTest, UserPrimitivesNeedEnoughVerticesAndStopAt1001) {
  UseRegion(16, 16);
  ClearDrawingArea(0);
  SetDrawColor(0xFFFFFF);
  BeginPrimitive(3, -1);
  AddPrimitiveVertex(2, 2);
  EndPrimitive();  // one vertex of a strip: nothing
  EXPECT_EQ(Rgb(2, 2), 0u);
  BeginPrimitive(1, -1);
  for (int i = 0; i < 1005; ++i) AddPrimitiveVertex(i % 16, 5);
  EXPECT_EQ(g_drawing.primitive_count, 1001);
  EndPrimitive();
  EXPECT_EQ(Rgb(7, 5), 0xFFFFFFu);
  BeginPrimitive(9, -1);
  AddPrimitiveVertex(1, 1);
  EndPrimitive();  // unknown kind: nothing
  SetDrawColor(0);
}
