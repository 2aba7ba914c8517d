#pragma once
// Every text a rename run shows, in one place. The lower list's rows say first what happened
// and then the path, so the words stay in view in the list's width however long the path is.

#include <string_view>

namespace rr::rename {

// Collection: the count label, and the lower list's word when there is no folder to walk.
constexpr std::string_view kCountCaption = "文件数量：";
constexpr std::string_view kNoDirectory = "未选择目录：请先点击“浏览...”选择要处理的目录。";
constexpr std::string_view kBadDirectory = "目录路径无效，未处理任何文件：";

// The progress label.
constexpr std::string_view kProgressStart = "正在修改第";
constexpr std::string_view kProgressEnd = "个文件名称。";
constexpr std::string_view kFinished = "RAR文件名称修改完毕！";
// When the run stopped for want of memory: a short word in the label, which is 144 pixels
// wide, and the whole sentence as a row.
constexpr std::string_view kRunCutShortLabel = "内存不足，已停止。";
constexpr std::string_view kRunCutShort =
    "运行中途出错（内存不足），已经停止；未处理的文件保持原样。";

// What ends each row's words, before the path.
constexpr std::string_view kKept = "，保留原名：";
constexpr std::string_view kSetKept = "，整套分卷保留原名：";
constexpr std::string_view kBeforePath = "：";

// Rows about a single archive, each followed by its path.
constexpr std::string_view kRenamedStart = "已改名为 ";
constexpr std::string_view kNameTaken = "文件已存在！该文件被删除！";
constexpr std::string_view kDuplicateNotDeleted = "文件已存在！该文件无法删除";
constexpr std::string_view kNameUnusable = "压缩包内的文件名含有不能用于文件名的字符";
constexpr std::string_view kNameTooLong = "按压缩包内的文件名改名后路径过长";
constexpr std::string_view kRenameRefused = "无法改名（文件正被使用或无权限）";
constexpr std::string_view kVanished = "文件已不在原处，未处理：";
constexpr std::string_view kChanged = "文件在处理期间被改动";
constexpr std::string_view kUnshownName = "文件名含有中文系统无法显示的字符，无法处理";
constexpr std::string_view kPathTooLong = "路径过长，无法处理";
constexpr std::string_view kUnreadableStart = "无法读取（";
constexpr std::string_view kUnreadableEnd = "）";
// After the new name of an archive whose listing ended early.
constexpr std::string_view kDamagedNote = "（压缩包已损坏或不完整）";

// What holds the name an archive would take: "新名称 setup.rar 已被…".
constexpr std::string_view kHolderStart = "新名称 ";
constexpr std::string_view kHeldByDifferent = " 已被另一个文件占用（内容不同）";
constexpr std::string_view kHeldByDamaged = " 已被一个损坏或不完整的压缩包占用";
constexpr std::string_view kHeldByFolder = " 已被一个文件夹占用";
constexpr std::string_view kHeldByLink = " 已被一个链接占用";
constexpr std::string_view kHeldInDoubt = " 已被占用，无法确认是同一文件";

// Why a listing could not be read, between kUnreadableStart and kUnreadableEnd.
constexpr std::string_view kNoArchiverReason = "本程序的读取组件无法运行";
constexpr std::string_view kCannotOpenReason = "文件无法打开";
constexpr std::string_view kNotArchiveReason = "不是RAR压缩包";
constexpr std::string_view kDamagedReason = "压缩包已损坏";
constexpr std::string_view kPasswordReason = "文件名受密码保护";
constexpr std::string_view kUnsupportedReason = "不支持的压缩格式";
constexpr std::string_view kTimedOutReason = "读取超时";
constexpr std::string_view kTooLargeReason = "文件列表过大";
constexpr std::string_view kUnrecognisedReason = "无法识别文件列表";

// Rows about a volume set: what became of the set, then the path of the volume whose row the
// loop was at. A row about one volume names it by its number and file name.
constexpr std::string_view kSetRenamedStart = "整套分卷（共 ";
constexpr std::string_view kSetRenamedMiddle = " 卷）已改名为 ";
constexpr std::string_view kSetRenamedEnd = " 等";
constexpr std::string_view kSetDamagedNote = "，其中有分卷已损坏或不完整";
constexpr std::string_view kSetDeletedStart = "文件已存在！整套分卷（共 ";
constexpr std::string_view kSetDeletedEnd = " 卷）被删除！";
constexpr std::string_view kVolumeStart = "第 ";
constexpr std::string_view kVolumeEnd = " 卷";
constexpr std::string_view kOpen = "（";
constexpr std::string_view kClose = "）";
constexpr std::string_view kListGap = "、";
constexpr std::string_view kSetNumberUnknown = "无法确认分卷序号";
constexpr std::string_view kSetStartsElsewhereStart = "这是分卷压缩包的第 ";
constexpr std::string_view kSetStartsElsewhereEnd = " 卷，不是第一卷";
constexpr std::string_view kSetFirstMissing = "缺少第一卷";
constexpr std::string_view kSetFirstIsFolder = "第一卷的名称被文件夹占用";
constexpr std::string_view kSetFirstNotInSet = "第一卷无法与此卷组成整套分卷";
constexpr std::string_view kSetVolumeMissing = "分卷不全，缺少";
constexpr std::string_view kSetUnreadable = "无法读取";
constexpr std::string_view kSetNotInPlace = "不属于这套分卷";
constexpr std::string_view kSetExtraClaim = "另有文件占用分卷名称";
constexpr std::string_view kSetChanged = "分卷在处理期间被改动";
constexpr std::string_view kCopyFound = "文件已存在！";
constexpr std::string_view kSetNotDeleted = "无法删除";
constexpr std::string_view kSetPartlyDeleted = "文件已存在！整套分卷只删除了一部分：已删除 ";
constexpr std::string_view kSetPartlyDeletedLeft = "；未能删除 ";
// "整套分卷无法改名（第 3 卷 x.part3.rar 正被使用或无权限，已改回原名：x.part1.rar、x.part2.rar）"
constexpr std::string_view kSetRefusedStart = "整套分卷无法改名（";
constexpr std::string_view kSetRefusedWhy = " 正被使用或无权限";
constexpr std::string_view kSetMovedBack = "，已改回原名：";
constexpr std::string_view kSetNotMovedBack = "，未能改回：";
// A volume left under its new name by a failed undo: the one row that asks the user to act,
// shown with the volume's path as it is now.
constexpr std::string_view kStrandedStart = "分卷改名失败，请将此文件改回原名 ";

// The summary rows after the last archive: "完成：改名 3 个，删除重复 1 个，保留原名 2
// 个，无匹配文件 5 个。", then "保留原名的原因：无法读取 1，被不同文件占用 1。" Counts and reasons
// of no archive are left out (but for the first three counts).
constexpr std::string_view kSummaryStart = "完成：";
constexpr std::string_view kSummaryRenamed = "改名 ";
constexpr std::string_view kSummaryDeleted = "删除重复 ";
constexpr std::string_view kSummaryKept = "保留原名 ";
constexpr std::string_view kSummaryAlreadyNamed = "已是新名称 ";
constexpr std::string_view kSummaryVanished = "已不在原处 ";
constexpr std::string_view kSummaryNoMatch = "无匹配文件 ";
constexpr std::string_view kSummaryUnit = " 个";
constexpr std::string_view kSummaryGap = "，";
constexpr std::string_view kSummaryEnd = "。";
constexpr std::string_view kSummaryReasons = "保留原名的原因：";
constexpr std::string_view kSummaryUnreadable = "无法读取 ";
constexpr std::string_view kSummaryTakenByDifferent = "被不同文件占用 ";
constexpr std::string_view kSummaryTakenInDoubt = "无法确认相同 ";
constexpr std::string_view kSummaryNameUnusable = "新名称不可用 ";
constexpr std::string_view kSummaryVolumes = "分卷 ";
constexpr std::string_view kSummaryNotDeleted = "无法删除 ";
constexpr std::string_view kSummaryRenameRefused = "无法改名 ";
constexpr std::string_view kSummaryChanged = "处理期间被改动 ";
constexpr std::string_view kSummaryUnusablePath = "文件名或路径无法处理 ";

} // namespace rr::rename
