#pragma once
#include <string>

// The German special characters and HTML's own special characters as entities and back, for the
// help's pages and generated pages. Text is UTF-8; the entities are those of the German
// umlauts, sharp s, "<", ">", "&", the double quote and the blank ("&nbsp;").

// Entities of that set replaced by their characters in one pass from left to right, so a
// replacement never forms a new entity ("&amp;lt;" gives "&lt;"); "&nbsp;" gives a plain blank.
// Every other entity, numeric ones included, stays as it is written.
std::string HtmlToText(const std::string& aText);
// The characters of that set replaced by their entities; the blank only with NbspForBlank.
std::string TextToHtml(const std::string& aText, bool aNbspForBlank);
