@echo off
rem Stand-in for the real mission compiler: it joins the five sections into
rem s0.mis so that the editor's Compile command has a mission to move.
copy /b crc.txt + flgs.txt + func.txt + start.txt + SECTOR.txt s0.mis >nul
