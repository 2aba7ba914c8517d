#pragma once
// Every text a rename run shows, in one place. The lower list's rows say first what happened
// and then the path, so the words stay in view in the list's width however long the path is.

#include <string_view>

namespace rr::rename {

// The progress label.
constexpr std::string_view kProgressStart = "正在修改第";
constexpr std::string_view kProgressEnd = "个文件名称。";
constexpr std::string_view kFinished = "RAR文件名称修改完毕！";

// Rows of the lower list, each followed by the archive's path.
constexpr std::string_view kRenamedStart = "已改名为 ";
constexpr std::string_view kRenamedEnd = "：";
constexpr std::string_view kNameTaken = "文件已存在！该文件被删除！";
constexpr std::string_view kDuplicateKept = "文件已存在！该文件无法删除，已保留：";
constexpr std::string_view kTakenByDifferent = "新名称已被另一个不同的文件占用，已保留：";
constexpr std::string_view kTakenInDoubt = "新名称已被占用，无法确认是同一文件，已保留：";
constexpr std::string_view kNameUnusable = "压缩包内的文件名不能用作新名称，已保留：";
constexpr std::string_view kRenameRefused = "无法改名（文件正被使用或无权限），已保留：";
constexpr std::string_view kUnreadableStart = "无法读取（";
constexpr std::string_view kUnreadableEnd = "），已保留：";

// Why a listing could not be read, between kUnreadableStart and kUnreadableEnd.
constexpr std::string_view kNoArchiverReason = "找不到压缩程序";
constexpr std::string_view kCannotOpenReason = "文件无法打开";
constexpr std::string_view kNotArchiveReason = "不是RAR压缩包";
constexpr std::string_view kDamagedReason = "压缩包已损坏";
constexpr std::string_view kPasswordReason = "文件名已加密，密码不符";
constexpr std::string_view kUnsupportedReason = "不支持的压缩格式";
constexpr std::string_view kTimedOutReason = "读取超时";
constexpr std::string_view kTooLargeReason = "文件列表过大";
constexpr std::string_view kUnrecognisedReason = "无法识别文件列表";

// Rows about a volume set: what became of the set, then the path of the volume whose row the
// loop was at. A row about one volume names it by its number and file name.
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

// The summary row after the last archive: "完成：改名 3 个，删除重复 1 个，保留 2 个（无法读取
// 1，被不同文件占用 1），无匹配文件 5 个。" Reasons with no archive are left out.
constexpr std::string_view kSummaryStart = "完成：";
constexpr std::string_view kSummaryRenamed = "改名 ";
constexpr std::string_view kSummaryDeleted = "删除重复 ";
constexpr std::string_view kSummaryKept = "保留 ";
constexpr std::string_view kSummaryAlreadyNamed = "已是新名称 ";
constexpr std::string_view kSummaryNoMatch = "无匹配文件 ";
constexpr std::string_view kSummaryUnit = " 个";
constexpr std::string_view kSummaryGap = "，";
constexpr std::string_view kSummaryReasonsStart = "（";
constexpr std::string_view kSummaryReasonsEnd = "）";
constexpr std::string_view kSummaryEnd = "。";
constexpr std::string_view kSummaryUnreadable = "无法读取 ";
constexpr std::string_view kSummaryTakenByDifferent = "被不同文件占用 ";
constexpr std::string_view kSummaryTakenInDoubt = "无法确认相同 ";
constexpr std::string_view kSummaryNameUnusable = "新名称不可用 ";
constexpr std::string_view kSummaryVolumes = "分卷 ";
constexpr std::string_view kSummaryNotDeleted = "无法删除 ";
constexpr std::string_view kSummaryRenameRefused = "无法改名 ";

} // namespace rr::rename
