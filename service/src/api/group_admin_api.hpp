#pragma once

#include "http/router.hpp"
#include "realtime/hub.hpp"
#include "store/group_roster.hpp"
#include "store/group_settings.hpp"

namespace quoril {

struct GroupAdminServices {
  GroupRosterStore& roster;
  GroupSettingsStore& settings;
  Hub& hub;
};

// Creating groups and everything owner and administrators do to one: members, roles, mute,
// visibility, information and the notice. The stores decide who may; lines they write reach
// the members live.
void register_group_admin_api(Router& router, const GroupAdminServices& services);

}  // namespace quoril
