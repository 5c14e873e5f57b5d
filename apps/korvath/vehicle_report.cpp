// The run report's car and grenade fields: metres the player drove, cars and grenades that
// exploded during the run.
#include <cmath>

#include <nlohmann/json.hpp>

#include "apps/korvath/run_report.h"
#include "game/player/grenade.h"
#include "game/vehicles/vehicle.h"

namespace korvath_app {
namespace {

// The game counts for the whole process; a run reports what it added.
double gDistanceAtStart = 0;
int gCarsAtStart = 0;
int gGrenadesAtStart = 0;

const ReportFieldRegistrar kCarDistance{{"carDistance",
                                         [] {
                                           const double metres = Korvath::Vehicle::DistanceDriven() - gDistanceAtStart;
                                           return nlohmann::json(std::round(metres * 100) / 100);
                                         },
                                         {},
                                         [] { gDistanceAtStart = Korvath::Vehicle::DistanceDriven(); }}};

const ReportFieldRegistrar kCarsExploded{{"carsExploded",
                                          [] { return nlohmann::json(Korvath::Vehicle::ExplodedCount() - gCarsAtStart); },
                                          {},
                                          [] { gCarsAtStart = Korvath::Vehicle::ExplodedCount(); }}};

const ReportFieldRegistrar kGrenadesExploded{
    {"grenadesExploded", [] { return nlohmann::json(Korvath::Grenade::ExplodedCount() - gGrenadesAtStart); }, {},
     [] { gGrenadesAtStart = Korvath::Grenade::ExplodedCount(); }}};

}  // namespace
}  // namespace korvath_app
