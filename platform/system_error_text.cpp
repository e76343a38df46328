/*
 * Turns an error number into Russian words by searching a fixed table from top to bottom, and
 * falls back to the bare number. The error comes in as an argument, not from errno, so the caller
 * must pick it up before another call overwrites it. The table is constant and set up once, and
 * the text is returned as a string of the caller's own.
 */
#include "platform/system_error_text.h"

#include <cerrno>
#include <utility>

namespace nbx {

std::string SystemErrorText(int error) {
    // The errors that files, folders and the disk give in everyday use.
    static const std::pair<int, const char*> kWords[] = {
        {ENOENT, "файл или папка не найдены"},
        {EACCES, "нет прав доступа"},
        {EPERM, "действие не разрешено"},
        {EISDIR, "это папка, а не файл"},
        {ENOTDIR, "часть пути не является папкой"},
        {ENOSPC, "на диске нет места"},
#ifdef EDQUOT
        {EDQUOT, "исчерпана дисковая квота"},
#endif
        {EROFS, "файловая система доступна только для чтения"},
        {EEXIST, "файл уже существует"},
        {ELOOP, "символическая ссылка там, где её не ждут, или ссылок слишком много"},
        {EMFILE, "программа открыла слишком много файлов"},
        {ENFILE, "в системе открыто слишком много файлов"},
        {EIO, "ошибка ввода-вывода"},
        {EFBIG, "файл слишком велик"},
        {ENAMETOOLONG, "слишком длинное имя"},
        {EBUSY, "устройство или ресурс заняты"},
        {ETXTBSY, "файл занят"},
        {ENOMEM, "недостаточно памяти"},
        {EINVAL, "недопустимый аргумент"},
        {ENXIO, "нет такого устройства или адреса"},
        {ENODEV, "нет такого устройства"},
        {EAGAIN, "ресурс временно недоступен"},
        {EPIPE, "канал закрыт с другого конца"},
        {EBADF, "недействительный дескриптор файла"},
        {EINTR, "вызов прерван"},
        {EXDEV, "файл на другом диске"},
        {ENOTEMPTY, "папка не пуста"},
#ifdef ESTALE
        {ESTALE, "файл на сетевом диске больше не доступен"},
#endif
        {EOPNOTSUPP, "действие не поддерживается"},
    };
    // The first match wins: a value listed twice would keep its earlier words.
    for (const auto& [value, words] : kWords) {
        if (value == error) {
            return words;
        }
    }
    // Reached for 0 too, which gives "системная ошибка 0" and no empty text, so success must be
    // told apart before the call.
    return "системная ошибка " + std::to_string(error);
}

}  // namespace nbx
