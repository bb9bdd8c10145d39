/*
 * Turns the stores' group outcomes into API replies. refuse maps each GroupRefusal to an ApiError
 * with its status and user message. settle throws for a refused change, or else delivers the line
 * the change carries to its audience.
 */
#include "api/group_changes.hpp"

#include "api_error.hpp"
#include "talk/message_delivery.hpp"

namespace quoril {

void refuse(GroupRefusal refusal) {
  // Every case throws. The final throw is reached only for a value outside the listed enumerators,
  // giving a generic 403, and it keeps the function from returning as [[noreturn]] requires.
  switch (refusal) {
    case GroupRefusal::NoSuchGroup:
      throw ApiError(404, "群聊不存在");
    case GroupRefusal::Dismissed:
      throw ApiError(400, "此群聊已解散");
    case GroupRefusal::NotMember:
      throw ApiError(403, "你不是该群成员");
    case GroupRefusal::NotManager:
      throw ApiError(403, "仅群主或管理员可以进行此操作");
    case GroupRefusal::NotOwner:
      throw ApiError(403, "仅群主可以进行此操作");
    case GroupRefusal::TargetNotMember:
      throw ApiError(400, "对方不是该群成员");
    case GroupRefusal::TargetIsOwner:
      throw ApiError(403, "不能对群主进行此操作");
    case GroupRefusal::TargetIsManager:
      throw ApiError(403, "管理员不能对其他管理员进行此操作");
    case GroupRefusal::TargetIsSelf:
      throw ApiError(400, "不能对自己进行此操作");
    case GroupRefusal::NotFriend:
      throw ApiError(403, "只能邀请自己的好友");
    case GroupRefusal::AlreadyMembers:
      throw ApiError(400, "所选好友已在群内");
    case GroupRefusal::Full:
      throw ApiError(400, "群成员人数已达上限");
    case GroupRefusal::NotPublic:
      throw ApiError(403, "该群未公开，无法申请加入");
    case GroupRefusal::AlreadyMember:
      throw ApiError(400, "你已是该群成员");
    case GroupRefusal::ApplyPending:
      throw ApiError(400, "你已提交过入群申请，请等待审核");
    case GroupRefusal::NoSuchApply:
      throw ApiError(404, "申请不存在");
    case GroupRefusal::ApplyHandled:
      throw ApiError(400, "该申请已处理");
  }
  throw ApiError(403, "暂无权限");
}

void settle(Hub& hub, const GroupChange& change) {
  if (change.refusal) {
    refuse(*change.refusal);
  }
  // A change that succeeded without writing a line delivers nothing.
  if (change.line) {
    deliver_group_message(hub, change.audience, change.group_id, *change.line);
  }
}

}  // namespace quoril
