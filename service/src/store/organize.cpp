/*
 * Reads and builds organizations. The two read methods first find the viewer's organization with
 * org_of and return an empty result when he has none. The write methods insert organizations,
 * departments, positions and placements. Each department stores the ids above it as comma-joined
 * text that starts with the top marker: add_department builds that text from the parent, and
 * directory parses it back with ancestor_ids to roll member counts upward. Every method takes its
 * own connection from shared_, and only place groups its writes in one transaction.
 */
#include "store/organize.hpp"

#include <sstream>
#include <stdexcept>
#include <unordered_map>

namespace quoril {
namespace {

// user_id is unique in org_members, since place relies on ON CONFLICT (user_id), so there is at
// most one row.
std::optional<std::int64_t> org_of(Database& db, std::int64_t user_id) {
  auto stmt = db.prepare("SELECT org_id FROM org_members WHERE user_id = ?");
  stmt.bind(1, user_id);
  if (!stmt.step()) {
    return std::nullopt;
  }
  return stmt.int64(0);
}

// The ids of a comma-joined ancestors text, the top entry (-1) left out.
std::vector<std::int64_t> ancestor_ids(const std::string& ancestors) {
  // For example, "-1,4,9" gives {4, 9}, and "" gives {}; a part that is not a number makes
  // std::stoll throw.
  std::vector<std::int64_t> ids;
  std::istringstream in(ancestors);
  std::string part;
  while (std::getline(in, part, ',')) {
    if (!part.empty() && part != "-1") {
      ids.push_back(std::stoll(part));
    }
  }
  return ids;
}

}  // namespace

std::optional<OrgDirectory> OrganizeStore::directory(std::int64_t viewer) {
  auto db = shared_.connection();
  // A viewer outside every organization gets nothing rather than an empty directory.
  auto org_id = org_of(db, viewer);
  if (!org_id) {
    return std::nullopt;
  }
  OrgDirectory result;
  {
    auto stmt = db.prepare("SELECT name FROM organizations WHERE id = ?");
    stmt.bind(1, *org_id);
    // If the organization row is missing, the name stays empty.
    if (stmt.step()) {
      result.name = stmt.text(0);
    }
  }
  // Maps a department id to its slot in result.departments, so the counting pass below can add to
  // it.
  std::unordered_map<std::int64_t, std::size_t> index;
  {
    auto stmt = db.prepare(
        "SELECT id, parent_id, name, ancestors FROM org_departments WHERE org_id = ? "
        "ORDER BY sort, id");
    stmt.bind(1, *org_id);
    while (stmt.step()) {
      index[stmt.int64(0)] = result.departments.size();
      result.departments.push_back(
          Department{stmt.int64(0), stmt.int64(1), stmt.text(2), stmt.text(3), 0});
    }
  }
  // A department counts its own members and those of every department below it.
  auto stmt = db.prepare(
      "SELECT m.dept_id, d.ancestors, COUNT(*) FROM org_members m "
      "JOIN org_departments d ON d.id = m.dept_id WHERE m.org_id = ? "
      "GROUP BY m.dept_id, d.ancestors");
  stmt.bind(1, *org_id);
  // Each row is one department's own member count. For example, 3 members in department 9 with
  // ancestors "-1,4" give ids {4, 9}; each gets +3, and member_count gets +3 once.
  while (stmt.step()) {
    auto count = stmt.int64(2);
    result.member_count += count;
    auto ids = ancestor_ids(stmt.text(1));
    // The department itself is added here, so that it counts its own members as well as passing
    // them to its ancestors.
    ids.push_back(stmt.int64(0));
    for (auto id : ids) {
      // Ids with no entry in index are skipped.
      if (auto found = index.find(id); found != index.end()) {
        result.departments[found->second].count += count;
      }
    }
  }
  return result;
}

std::vector<OrgMember> OrganizeStore::members(std::int64_t viewer) {
  auto db = shared_.connection();
  auto org_id = org_of(db, viewer);
  if (!org_id) {
    // Outside every organization the result is an empty list.
    return {};
  }
  std::vector<OrgMember> items;
  std::unordered_map<std::int64_t, std::size_t> index;
  {
    // The contacts join is keyed on the viewer, so remark is his own note on each colleague;
    // COALESCE turns a missing note into "". The inner joins drop members whose user or department
    // row is absent.
    auto stmt = db.prepare(
        "SELECT u.id, u.nickname, u.avatar, u.gender, u.motto, COALESCE(c.remark, ''), "
        "m.dept_id, d.ancestors FROM org_members m JOIN users u ON u.id = m.user_id "
        "JOIN org_departments d ON d.id = m.dept_id "
        "LEFT JOIN contacts c ON c.user_id = ? AND c.friend_id = m.user_id "
        "WHERE m.org_id = ? ORDER BY u.id");
    stmt.bind(1, viewer).bind(2, *org_id);
    while (stmt.step()) {
      // Maps a user id to its slot in items, for attaching positions below.
      index[stmt.int64(0)] = items.size();
      items.push_back(OrgMember{stmt.int64(0),
                                stmt.text(1),
                                stmt.text(2),
                                static_cast<int>(stmt.int64(3)),
                                stmt.text(4),
                                stmt.text(5),
                                stmt.int64(6),
                                stmt.text(7),
                                {}});
    }
  }
  // Rows come in p.sort, p.id order, so each member's positions end up in that order.
  auto stmt = db.prepare(
      "SELECT mp.user_id, p.name, p.sort FROM org_member_positions mp "
      "JOIN org_positions p ON p.id = mp.position_id "
      "JOIN org_members m ON m.user_id = mp.user_id WHERE m.org_id = ? ORDER BY p.sort, p.id");
  stmt.bind(1, *org_id);
  while (stmt.step()) {
    // Position rows for users the first query dropped find no slot and are ignored.
    if (auto found = index.find(stmt.int64(0)); found != index.end()) {
      items[found->second].positions.push_back(Position{stmt.text(1), stmt.int64(2)});
    }
  }
  return items;
}

std::int64_t OrganizeStore::create_organization(const std::string& name, std::int64_t now) {
  auto db = shared_.connection();
  // The new id comes from the RETURNING row that step() produces.
  auto stmt = db.prepare("INSERT INTO organizations (name, created_at) VALUES (?, ?) RETURNING id");
  stmt.bind(1, name).bind(2, now);
  stmt.step();
  auto id = stmt.int64(0);
  stmt.run();
  return id;
}

std::int64_t OrganizeStore::add_department(std::int64_t org_id, std::int64_t parent_id,
                                           const std::string& name, std::int64_t sort) {
  auto db = shared_.connection();
  // For example, a parent 9 whose ancestors are "-1,4" gives "-1,4,9"; a top department gets "-1".
  std::string ancestors = std::to_string(kTopDepartment);
  if (parent_id != kTopDepartment) {
    auto parent = db.prepare("SELECT ancestors FROM org_departments WHERE id = ? AND org_id = ?");
    parent.bind(1, parent_id).bind(2, org_id);
    // The lookup is scoped by org_id, so a parent from another organization is rejected here, as
    // is an unknown one.
    if (!parent.step()) {
      throw std::invalid_argument("no such parent department in this organization");
    }
    ancestors = parent.text(0) + "," + std::to_string(parent_id);
  }
  auto stmt = db.prepare(
      "INSERT INTO org_departments (org_id, parent_id, name, ancestors, sort) "
      "VALUES (?, ?, ?, ?, ?) RETURNING id");
  stmt.bind(1, org_id).bind(2, parent_id).bind(3, name).bind(4, ancestors).bind(5, sort);
  stmt.step();
  auto id = stmt.int64(0);
  stmt.run();
  return id;
}

std::int64_t OrganizeStore::add_position(std::int64_t org_id, const std::string& name,
                                         std::int64_t sort) {
  auto db = shared_.connection();
  auto stmt =
      db.prepare("INSERT INTO org_positions (org_id, name, sort) VALUES (?, ?, ?) RETURNING id");
  stmt.bind(1, org_id).bind(2, name).bind(3, sort);
  stmt.step();
  auto id = stmt.int64(0);
  stmt.run();
  return id;
}

void OrganizeStore::place(const std::vector<Placement>& placements, std::int64_t now) {
  auto db = shared_.connection();
  // commit is reached only after every placement has run.
  Transaction tx(db);
  for (const auto& each : placements) {
    // The INSERT takes org_id from the department row, so an unknown dept_id inserts nothing. ON
    // CONFLICT keeps an existing membership. In both cases no row is returned.
    auto member = db.prepare(
        "INSERT INTO org_members (user_id, org_id, dept_id, created_at) "
        "SELECT ?, org_id, id, ? FROM org_departments WHERE id = ? "
        "ON CONFLICT (user_id) DO NOTHING RETURNING user_id");
    member.bind(1, each.user_id).bind(2, now).bind(3, each.dept_id);
    if (!member.step()) {
      // With no row inserted, the user's positions are skipped too, so a user who is already
      // placed keeps his old positions.
      continue;
    }
    member.run();
    for (auto position : each.position_ids) {
      // Duplicate position ids in one placement are ignored by the ON CONFLICT.
      db.prepare(
            "INSERT INTO org_member_positions (user_id, position_id) VALUES (?, ?) "
            "ON CONFLICT (user_id, position_id) DO NOTHING")
          .bind(1, each.user_id)
          .bind(2, position)
          .run();
    }
  }
  tx.commit();
}

}  // namespace quoril
