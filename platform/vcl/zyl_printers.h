// PLACEHOLDER: printing (TPrinter), written by its owner.
#pragma once
