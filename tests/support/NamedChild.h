#pragma once
// A window's control found by its name, for windows that keep their controls to themselves.
#include <QObject>
#include <QString>

#include <stdexcept>
#include <string>

// The child of Parent (at any depth) called Name, of type T. A missing one throws, so the test
// that wanted it fails with the name instead of reading through a null pointer.
template <class T>
T& NamedChild(const QObject& aParent, const char* aName)
{
    T* found = aParent.findChild<T*>(QString::fromLatin1(aName));
    if (!found)
        throw std::logic_error(std::string("no control named ") + aName);
    return *found;
}
