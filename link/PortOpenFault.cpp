/*
 * Turns a port name and the errno value of a failed open into one operator sentence. The errno is
 * sorted into a few causes, each with an English and a Chinese phrase, and SelLangStr picks the
 * sentence in the language in force.
 */
#include "PortOpenFault.h"

#include <cerrno>
#include <cstring>

#include "LanguagSX.h"

std::string PortOpenFaultText(const std::string& port, int fault) {
    std::string english, chinese;
    switch (fault) {
    // Both codes mean the device file refused this user, so both get the group hint.
    case EACCES:
    case EPERM:
        english = "permission denied, add the user to the group dialout";
        chinese = "没有权限，请将用户加入 dialout 组";
        break;
    case EBUSY:
        english = "it is in use by another program";
        chinese = "已被其他程序占用";
        break;
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
        english = "the device is not there";
        chinese = "设备不存在";
        break;
    case ENOTTY:
        english = "it is no serial port";
        chinese = "不是串口";
        break;
    case EINVAL:
        english = "it is no COM port name";
        chinese = "不是 COM 端口名";
        break;
    default:
        // Any other errno falls back to the C library's text in both languages, so the Chinese
        // sentence then carries strerror's wording.
        english = chinese = std::strerror(fault);
    }
    return SelLangStr("Cannot open " + port + ": " + english + "!",
                      "无法打开 " + port + "：" + chinese + "！");
}
