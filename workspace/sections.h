#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace quellmark {

// One row per section of a mission, in the fixed order of tabs, menus,
// loading and saving. Everything that differs between the sections is here.
struct Section
{
    std::string_view name;          // "CRC": tab caption and menu caption
    std::string_view fileName;      // without separator: "crc.txt"
    std::string_view sheet;         // object names of the window's parts
    std::string_view editor;
    std::string_view selectItem;
    std::string_view revertItem;
    std::string_view saveItem;
};

inline constexpr std::array<Section, 5> kSections{{
    {"CRC", "crc.txt", "CRCsheet", "CRCtxt", "CRC1", "RevertCRC", "SaveCRC"},
    {"FLGS", "flgs.txt", "FLGSsheet", "FLGStxt", "FLGS1", "RevertFLGS", "SaveFLGS"},
    {"FUNC", "func.txt", "FUNCsheet", "FUNCtxt", "FUNC1", "RevertFUNC", "SaveFUNC"},
    {"START", "start.txt", "STARTSheet", "STARTtxt", "START1", "revertstart", "savestart"},
    {"SECTOR", "SECTOR.txt", "SECTORSheet", "SECTORtxt", "SECTOR1", "revertSECTOR", "savesector"},
}};

inline constexpr std::size_t kSectionCount = kSections.size();

// The two commands that act on all sections at once.
inline constexpr std::string_view kRevertAllItem = "revartall";
inline constexpr std::string_view kSaveAllItem = "saveall";

// A file in the working folder: the folder followed directly by the separator
// and the name, with no normalisation (a folder that already ends in a
// separator gives a doubled one, which the system reads as one).
std::string pathInFolder(std::string_view folder, std::string_view fileName);

// The section's file in the working folder.
std::string sectionPath(std::string_view workingFolder, const Section &section);

} // namespace quellmark
