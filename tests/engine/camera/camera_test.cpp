// Camera: the main camera, rays through screen points for odd and even screen sizes, and the
// projection of world points back onto the screen.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/camera/camera.h"
#include "engine/platform/screen.h"
#include "tests/support/scene_fixture.h"

namespace {

using engine::Camera;
using engine::Vec3;

// Several tests here change the process-wide screen size, so TearDown restores 1280 x 720 for
// tests that read it without setting it, such as the round-trip test below.
class CameraTest : public korvath_test::SceneTest {
 protected:
  void TearDown() override {
    engine::SetScreenSize(1280, 720);
    SceneTest::TearDown();
  }
  // Loads a one-object scene and returns its camera, which the MainCamera tag makes
  // Camera::main(). Both arguments are spliced in as raw JSON: `rotation` must be a whole array,
  // and `fields` must start with a comma because it follows the fieldOfView value.
  Camera* Eye(const std::string& rotation = "[12, -35, 5]", const std::string& fields = "") {
    Load(R"({"objects": [{"name": "Eye", "tag": "MainCamera", "position": [3, 2, -7], "rotation": )" + rotation +
         R"(, "components": [{"type": "Camera", "fieldOfView": 70)" + fields + "}]}]}");
    return Camera::main();
  }
};

TEST_F(CameraTest, ScreenCentreRayPointsExactlyAlongForwardForOddAndEvenSizes) {
  struct Size {
    int w, h;
  };
  // Halving an odd size gives a centre in the middle of a pixel, 1281 / 2.0f = 640.5, which a
  // float holds exactly, so no size here brings rounding of its own into the comparison.
  for (const Size s : {Size{1280, 720}, Size{1281, 721}, Size{1920, 1081}, Size{801, 600}, Size{1, 1}, Size{3, 2}}) {
    SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
    engine::SetScreenSize(s.w, s.h);
    for (const char* rotation : {"[0, 0, 0]", "[12, -35, 5]", "[-80, 170, 0]"}) {
      Camera* cam = Eye(rotation);
      ASSERT_NE(cam, nullptr);
      engine::Ray ray = cam->ScreenPointToRay({s.w / 2.0f, s.h / 2.0f, 0});
      Vec3 forward = cam->transform().forward();
      // Compared with EXPECT_EQ and not with a tolerance: even a rounding error in the last bit of
      // the centre ray fails.
      EXPECT_EQ(ray.direction.x, forward.x);
      EXPECT_EQ(ray.direction.y, forward.y);
      EXPECT_EQ(ray.direction.z, forward.z);
      EXPECT_EQ(ray.origin, cam->transform().position());
      engine::Ray viewport = cam->ViewportPointToRay({0.5f, 0.5f, 0});
      EXPECT_EQ(viewport.direction, ray.direction);
    }
  }
}

TEST_F(CameraTest, IntegerHalfOfAnOddScreenIsHalfAPixelLeftAndBelowTheCentre) {
  engine::SetScreenSize(1281, 721);
  Camera* cam = Eye("[0, 0, 0]");
  // The division is done on integers before the cast, so the point is (640, 360) while the true
  // centre is (640.5, 360.5).
  engine::Ray ray = cam->ScreenPointToRay({static_cast<float>(1281 / 2), static_cast<float>(721 / 2), 0});
  // Where does a point 10 m along that ray land on the screen?
  Vec3 s = cam->WorldToScreenPoint(ray.GetPoint(10));
  EXPECT_NEAR(s.x, 640.0f, 1e-2f);
  EXPECT_NEAR(s.y, 360.0f, 1e-2f);
  EXPECT_LT(ray.direction.x, 0);
  EXPECT_LT(ray.direction.y, 0);
  // Half a pixel of a 721-pixel-high 70 degree view.
  float tanHalf = std::tan(35 * engine::kDeg2Rad);
  // Half the height, 360.5 pixels, spans tanHalf, so half a pixel spans tanHalf * 0.5 / 360.5 =
  // tanHalf / 721, about 0.00097.
  EXPECT_NEAR(ray.direction.y / ray.direction.z, -tanHalf / 721, 1e-7f);
}

TEST_F(CameraTest, EdgesOfTheScreenAreAtHalfTheFieldOfView) {
  engine::SetScreenSize(1600, 900);
  Camera* cam = Eye("[0, 0, 0]");
  struct Case {
    Vec3 screen;
    float degreesUp;     // angle above the forward axis (negative: below)
    float degreesRight;  // angle right of it
  };
  // The field of view is vertical, so the horizontal half angle comes from the aspect ratio: tan
  // 35 is about 0.700, times 16/9 is 1.245, whose arctangent is about 51.2 degrees.
  float halfH = std::atan(std::tan(35 * engine::kDeg2Rad) * 1600 / 900) * engine::kRad2Deg;
  for (const Case c : {Case{{800, 900, 0}, 35, 0}, Case{{800, 0, 0}, -35, 0}, Case{{1600, 450, 0}, 0, halfH},
                       Case{{0, 450, 0}, 0, -halfH}}) {
    engine::Ray r = cam->ScreenPointToRay(c.screen);
    // Reading angles straight from world components works only because the camera is unrotated and
    // looks along +z.
    EXPECT_NEAR(std::atan2(r.direction.y, r.direction.z) * engine::kRad2Deg, c.degreesUp, 1e-3f);
    EXPECT_NEAR(std::atan2(r.direction.x, r.direction.z) * engine::kRad2Deg, c.degreesRight, 1e-3f);
    EXPECT_NEAR(r.direction.Length(), 1, 1e-6f);
  }
}

TEST_F(CameraTest, WorldAndScreenPointsRoundTrip) {
  Camera* cam = Eye();
  // The z of a screen point is its depth in front of the camera, so the samples cover near and far
  // points as well as different pixels. The last one is the middle of the top right pixel at 1280
  // x 720.
  for (Vec3 screen : {Vec3{100, 50, 4}, Vec3{640, 360, 20}, Vec3{1279.5f, 719.5f, 0.5f}}) {
    Vec3 world = cam->ScreenToWorldPoint(screen);
    Vec3 back = cam->WorldToScreenPoint(world);
    EXPECT_NEAR(back.x, screen.x, 2e-3f);
    EXPECT_NEAR(back.y, screen.y, 2e-3f);
    EXPECT_NEAR(back.z, screen.z, 1e-4f);
    // The world point lies on the ray through the same pixel.
    engine::Ray ray = cam->ScreenPointToRay(screen);
    Vec3 along = world - ray.origin;
    EXPECT_NEAR(engine::Angle(along, ray.direction), 0, 1e-2f);
  }
  // Depth is signed and not clamped: three units behind the camera gives -3, which tells such a
  // point from one in front.
  Vec3 behind = cam->WorldToScreenPoint(cam->transform().position() - cam->transform().forward() * 3);
  EXPECT_NEAR(behind.z, -3, 1e-4f);
}

TEST_F(CameraTest, OrthographicRaysAreParallel) {
  engine::SetScreenSize(1000, 500);
  Camera* cam = Eye("[0, 0, 0]", R"(, "orthographic": true, "orthographicSize": 2)");
  // (1000, 500) is the top right corner. The camera is unrotated, so the half width of 4 and half
  // height of 2 add directly to its x of 3 and y of 2.
  engine::Ray corner = cam->ScreenPointToRay({1000, 500, 0});
  EXPECT_EQ(corner.direction, cam->transform().forward());
  EXPECT_NEAR(corner.origin.x, 3 + 4, 1e-5f);  // half height 2, aspect 2
  EXPECT_NEAR(corner.origin.y, 2 + 2, 1e-5f);
}

TEST_F(CameraTest, MainCameraIsTheFirstEnabledCameraTaggedMainCamera) {
  // Each of the first three objects fails one condition: no tag, a disabled component, an inactive
  // object. Main has depth -1 and still beats Second, so scene order decides and not depth.
  Load(R"({"objects": [
    {"name": "Minimap", "components": [{"type": "Camera"}]},
    {"name": "Off", "tag": "MainCamera", "components": [{"type": "Camera", "enabled": false}]},
    {"name": "Hidden", "tag": "MainCamera", "active": false, "components": [{"type": "Camera"}]},
    {"name": "Main", "tag": "MainCamera", "components": [{"type": "Camera", "depth": -1}]},
    {"name": "Second", "tag": "MainCamera", "components": [{"type": "Camera"}]}]})");
  ASSERT_NE(Camera::main(), nullptr);
  EXPECT_EQ(Camera::main()->object().name(), "Main");
  Get<Camera>("Main")->SetEnabled(false);
  EXPECT_EQ(Camera::main()->object().name(), "Second");
  // With its tag gone, Second is still enabled, yet main() gives null and does not fall back to an
  // untagged camera.
  Find("Second")->SetTag("Untagged");
  EXPECT_EQ(Camera::main(), nullptr);
  EXPECT_EQ(Camera::allCameras().size(), 2u);  // Minimap and Second
}

}  // namespace
