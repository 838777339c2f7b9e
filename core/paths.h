// Paths split and joined as text, with no file system call. Host paths
// separate their folders with '/'; the names the editor and the game's tools
// take also with '\' (kDosSeparators). Pure.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

constexpr std::string_view kHostSeparators = "/";
constexpr std::string_view kDosSeparators = "/\\";

// The name after the path's last separator; the whole path when it has none.
constexpr std::string_view NameOf(std::string_view path, std::string_view separators = kHostSeparators) {
  const std::size_t separator = path.find_last_of(separators);
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}
// The folder before the path's last '/': "." when it has none, "/" for a name at the root.
inline std::string FolderOf(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}
// The name without its last extension; a dot that begins the name is none.
constexpr std::string_view StemOf(std::string_view name) {
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

// The name inside the folder: one '/' between them, the name alone when the folder is "".
inline std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}
// The name inside the folder as the user gave the folder: the name alone in ".".
inline std::string PathIn(std::string_view folder, std::string_view name) {
  return folder == "." ? std::string(name) : JoinPath(folder, name);
}
