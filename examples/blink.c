/* Blinks an LED on PB0 of an ATmega8 running on its internal 1 MHz oscillator. */
#include <avr/io.h>
#include <util/delay.h>

int main(void)
{
    DDRB = _BV(PB0);
    for (;;) {
        PORTB ^= _BV(PB0);
        _delay_ms(500);
    }
}
