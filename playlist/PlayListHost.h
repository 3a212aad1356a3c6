#pragma once
// What the play list calls outside itself: the engine closes the playing file and knows the
// media extensions; the player windows know the install folder and show messages. The engine
// and the windows implement these; everything here runs on the GUI thread, except the media
// fetch, which runs on the detail thread.
#include "engine/Common_Types.h"
#include "framework/Classes.h"
#include "framework/SysUtils.h"

#include <functional>
#include <memory>
#include <string>

class IPlayListEngine {
public:
    virtual ~IPlayListEngine() = default;
    virtual void ClosePlayingFile() = 0;
    // The media file patterns of the file-types file, upper-cased, in file order ("*.AVI").
    virtual const TStringList& KnownExtensions() = 0;
};

class IPlayListWindows {
public:
    virtual ~IPlayListWindows() = default;
    // The install folder, ending in a separator.
    virtual std::string InstallFolder() = 0;
    // A message box with one OK button.
    virtual void ShowMessage(const std::string& Text) = 0;
    // The name a list file keeps for an entry's file: its real name where the program reached
    // the file by a short one (a name beyond the code page).
    virtual WideString StoredFileName(const std::string& Name) { return AnsiToWide(Name); }
    // The name the program opens a name read from a list file by: itself where the code page
    // holds it, else the file's short name; empty when neither reaches the file.
    virtual std::string OpenableFileName(const WideString& Name) { return WideToAnsi(Name); }
};

// The title and length of a media file (the engine's GetMediaInfo); none when it has no
// result for the file. Called on the detail thread.
using TGetMediaInfoFunc = std::function<std::unique_ptr<TMediaInfo>(const std::string& FileName)>;
