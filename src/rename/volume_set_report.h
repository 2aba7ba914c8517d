#pragma once
// The lower list's rows about a volume set: first what happened to the set, then the path of
// the volume whose row the loop was at. Rows about one volume name it by its file name.

#include "rename/volume_set_step.h"

#include <string>
#include <string_view>
#include <vector>

namespace rr::rename {

constexpr std::string_view kSetRenamedStart = "整套分卷（共 ";
constexpr std::string_view kSetRenamedMiddle = " 卷）已改名为 ";
constexpr std::string_view kSetRenamedEnd = " 等：";
constexpr std::string_view kSetDeletedStart = "文件已存在！整套分卷（共 ";
constexpr std::string_view kSetDeletedEnd = " 卷）被删除！";
constexpr std::string_view kSetKept = "，已保留整套分卷：";
constexpr std::string_view kVolumeStart = "第 ";
constexpr std::string_view kVolumeEnd = " 卷";
constexpr std::string_view kOpen = "（";
constexpr std::string_view kClose = "）";
constexpr std::string_view kSetNumberUnknown = "无法确认分卷序号";
constexpr std::string_view kSetStartsElsewhereStart = "这是分卷压缩包的第 ";
constexpr std::string_view kSetStartsElsewhereEnd = " 卷，其余分卷不在此目录，已保留：";
constexpr std::string_view kSetFirstMissing = "缺少第一卷";
constexpr std::string_view kSetVolumeMissing = "分卷不全，缺少";
constexpr std::string_view kSetUnreadable = "无法读取";
constexpr std::string_view kSetNotInPlace = "不属于这套分卷";
constexpr std::string_view kSetExtraClaim = "另有文件占用分卷名称";
constexpr std::string_view kSetEndUnproved = "无法确认最后一卷";
constexpr std::string_view kSetNameUnusable = "压缩包内的文件名不能用作新名称";
constexpr std::string_view kSetTakenByDifferent = "新名称已被另一个不同的文件占用";
constexpr std::string_view kSetTakenInDoubt = "新名称已被占用，无法确认是同一文件";
constexpr std::string_view kSetNotDeleted = "文件已存在！该分卷无法删除";
constexpr std::string_view kSetRefused =
    "无法改名（文件正被使用或无权限），已改名的分卷已恢复原名：";
constexpr std::string_view kSetStrandedStart = "分卷改名失败且无法恢复原名，现名为 ";
constexpr std::string_view kSetStrandedEnd = "：";

// The rows for one action: none when there is nothing to tell, one more per volume left
// under its new name by a failed undo.
std::vector<std::string> setReportRows(const SetAction& action, const std::string& path);

} // namespace rr::rename
