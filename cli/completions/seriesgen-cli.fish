# fish completion for seriesgen-cli: its options, the operators and the cell numbers.
complete -c seriesgen-cli -f
complete -c seriesgen-cli -s c -l cell -x -a '(seq 1 18)' -d 'the varying cell'
complete -c seriesgen-cli -s o -l operator -x -a '+\tadd -\tsubtract \*\tmultiply /\tdivide' -d 'the operator'
complete -c seriesgen-cli -s s -l step -x -d 'the step'
complete -c seriesgen-cli -s n -l count -x -d 'how many lines'
complete -c seriesgen-cli -l start -x -d 'the start value'
complete -c seriesgen-cli -s w -l width -x -d 'at least N digits'
complete -c seriesgen-cli -l equal-width -d 'as many digits as the widest value'
complete -c seriesgen-cli -s h -l help -d 'print the help and exit'
complete -c seriesgen-cli -s V -l version -d 'print the version and exit'
