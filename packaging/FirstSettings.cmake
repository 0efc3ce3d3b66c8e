# Gives a freshly built Pelko a settings file on a simulated chip, so that its first start
# drives no serial port at all. A settings file that is already there is never touched.
#   cmake -DSETTINGS=<folder>/Pelko.ini -P FirstSettings.cmake
if(NOT EXISTS "${SETTINGS}")
  file(WRITE "${SETTINGS}" "[CONFIG]\nCHIP=5\nPORTA=sim:atmega8\n")
endif()
