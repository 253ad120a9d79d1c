# Start-up, shut-down and the main frame (included from app/CMakeLists.txt).
# The order of start-up and the stored-placement rules link no Qt.
vantrel_library(vantrel_app_startup
  SOURCES
    shell/StartupPlan.cpp
    shell/WindowPlacement.cpp
    shell/RecentFileList.cpp
    shell/HandedFile.cpp
    shell/TerminateHandler.cpp
  LINKS vantrel_foundation vantrel_platform vantrel_strings)

if(VANTREL_BUILD_UI)
  vantrel_library(vantrel_app_shell_ui
    SOURCES
      shell/QelMainFrame.cpp
      shell/SplashWnd.cpp
      shell/MailClientApp.cpp
      dialogs/NoSignatureDlg.cpp
      dialogs/AboutDlg.cpp
    LINKS vantrel_app_startup vantrel_app_shell vantrel_app_model vantrel_keystore vantrel_crypto
          vantrel_ui_dialogs vantrel_ui_messagebox vantrel_ui_markup vantrel_ui_theme
          vantrel_ui_layout vantrel_platform_qt Qt6::Widgets Qt6::Network)
  set_target_properties(vantrel_app_shell_ui PROPERTIES AUTOMOC ON)

  # The program's document behind the shell's seams, and what the program
  # installs for the pieces below the widgets.
  vantrel_library(vantrel_app_program
    SOURCES
      main/ProgramDocument.cpp
      main/ProgramPorts.cpp
    LINKS vantrel_app_shell_ui vantrel_app_open vantrel_app_dialogs vantrel_app_document vantrel_app_ui
          vantrel_security_ui vantrel_transport vantrel_crypto vantrel_foundation vantrel_platform Qt6::Widgets)

  add_executable(vantrel main/Main.cpp)
  vantrel_target_defaults(vantrel)
  set_target_properties(vantrel PROPERTIES AUTOMOC ON)
  target_link_libraries(vantrel PRIVATE vantrel_app_program vantrel_app_shell_ui vantrel_app_ui)
  vantrel_deploy_resource_packs(vantrel)
endif()
