#pragma once

#include <memory>
#include <utility>

namespace host {

// Creates a window of the host's form bases and runs its FormCreate(): the
// creation step runs after construction, when the derived class is complete
// (virtual operations cannot run from a base constructor). Whoever creates a
// form uses this, or calls FormCreate() once right after `new`.
template<class T, class... Args>
T *createForm(Args &&...args)
{
    std::unique_ptr<T> form(new T(std::forward<Args>(args)...));
    form->FormCreate();
    return form.release();
}

} // namespace host
