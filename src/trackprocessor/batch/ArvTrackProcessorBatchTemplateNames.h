#pragma once
// The plain half of the filter template editor: which template names the user may give, how a
// typed name is cleaned, and the lines of the template's filter list.
#include <string>
#include <string_view>
#include <vector>

// "(none)", "(default)" and "(user)", and the fixed entries of the template box: compared
// without regard to letter case.
bool IsReservedTemplateName(std::string_view aName, const std::vector<std::string>& aFixedEntries);
// Without control characters, 127, the double quote and # $ % ' * , . / : ; < = > ? @ [ \ ] ^ `
// { | } ~; runs of blanks shrunk to one; trimmed.
std::string CleanTemplateName(std::string_view aName);
// Whether Names holds Name, regardless of letter case.
bool TemplateNameListed(std::string_view aName, const std::vector<std::string>& aNames);

// A line of the filter list: the filter's display name, with " [" + profile + "]" behind it
// when it has a profile (the "#" marks of a preset taken off).
std::string TemplateLine(const std::string& aDisplayName, const std::string& aProfile);
